// SDL events built by hand, as the event queue would hand them to the input
// handler: one builder per kind the game reads.
#pragma once

#include <SDL.h>

inline SDL_Event plain_event(Uint8 type) {
    SDL_Event event = {};
    event.type = type;
    return event;
}

inline SDL_Event key_event(Uint8 type, int key) {
    SDL_Event event = plain_event(type);
    event.key.keysym.sym = (SDLKey)key;
    return event;
}

inline SDL_Event button_event(Uint8 type, int button, int x = 0, int y = 0) {
    SDL_Event event = plain_event(type);
    event.button.button = (Uint8)button;
    event.button.x = (Uint16)x;
    event.button.y = (Uint16)y;
    return event;
}

inline SDL_Event joy_axis(int axis, int value) {
    SDL_Event event = plain_event(SDL_JOYAXISMOTION);
    event.jaxis.axis = (Uint8)axis;
    event.jaxis.value = (Sint16)value;
    return event;
}

inline SDL_Event joy_hat(int hat, int value) {
    SDL_Event event = plain_event(SDL_JOYHATMOTION);
    event.jhat.hat = (Uint8)hat;
    event.jhat.value = (Uint8)value;
    return event;
}

inline SDL_Event joy_button(Uint8 type, int button) {
    SDL_Event event = plain_event(type);
    event.jbutton.button = (Uint8)button;
    return event;
}

inline SDL_Event activation(int state, int gain) {
    SDL_Event event = plain_event(SDL_ACTIVEEVENT);
    event.active.state = (Uint8)state;
    event.active.gain = (Uint8)gain;
    return event;
}
