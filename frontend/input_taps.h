// Presses between two input samplings. The window samples keys and controller buttons once
// per loop iteration; a key pressed and released in between would be seen up both times.
// The press events are kept here and count as down for the next sampling, once.
#pragma once
#include "frontend/bindings.h"
#include <SDL2/SDL.h>

struct InputTaps {
    u8 key[BIND_KEYS];
    u32 pad_buttons[BIND_PADS];
};

// Records a key or controller-button press. `pad_ids` are the joystick instance ids of the
// open controllers, in the snapshot's pad order; presses on other joysticks are ignored.
void cyc_input_note_event(InputTaps *t, const SDL_Event *e, const SDL_JoystickID *pad_ids,
                          int pad_count);
// Marks every press since the last sampling as down in the snapshot, then forgets them.
void cyc_input_take_taps(InputTaps *t, InputSnapshot *s);
