// The saver's motion, as the bare loops of bench/side_by_side.sh do it: the
// picture falls, bounces off the bottom (and rests there ten ticks), and
// starts again at the left once it has left the screen.
#pragma once

namespace bench {

struct Motion {
    int x = -110, y = 0, velocity = 0, paused = 0;

    // One tick on a screen of w x h for a picture of height `picture`:
    // whether the picture moved (it rests ten ticks after a bounce).
    bool step(int w, int h, int picture) {
        if (paused > 0) {
            --paused;
            return false;
        }
        velocity += 3;
        x += 5;
        y += velocity;
        if (y + picture > h && velocity > 0) {
            velocity = -velocity;
            paused = 10;
        }
        if (x > w || y > h) {
            velocity = 0;
            x = -110;
            y = 0;
        }
        return true;
    }
};

}  // namespace bench
