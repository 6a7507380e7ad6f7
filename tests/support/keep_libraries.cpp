// Linked into the sanitized test programs only. SDL, OpenGL and the sound
// and font stacks load system libraries at run time and unload them again
// when they shut down, and a few of those libraries leak small blocks of their
// own. Once a library is unloaded, the leak checker can no longer name it in
// a block's stack, so the suppressions that name it cannot match, and whether
// a run passes would depend on which libraries the machine happens to keep
// loaded for other reasons. Unloading nothing keeps every such stack named;
// leaks of our own code are reported as before.
extern "C" int dlclose(void *) {
    return 0;
}
