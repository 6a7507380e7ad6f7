// The zoom with size: a choice the player makes with Z, off until made and
// kept in the settings file. While it is on, the camera pulls back as the
// player's cell grows, so that the cell stays within about a sixth of the
// view's height, as far as the level's width lets the view widen; the frame's
// own clamp still keeps the view inside the level. While it is off the camera
// is the frame's own.
#pragma once

extern int zoom_on; // kept in the settings file

// A new game: no pull from before.
void zoom_reset(void);
// The camera's depth for the frame's own view_z: that, or farther back with
// the zoom for the player's size, eased from frame to frame and never past
// farthest (the depth at which the view is as wide as the level allows).
float zoom_view_z(float view_z, float farthest);
// Where the background is drawn for the camera at view_z: one unit in front
// of the camera, as the frame puts it, unless that would bring it in front of
// the level, where it stays behind the level and grows to cover the view.
void zoom_background(float view_z, float *z, float *half);
