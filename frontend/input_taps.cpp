// Press events kept until the next input sampling, so short taps are never lost.
#include "frontend/input_taps.h"
#include <cstring>

void cyc_input_note_event(InputTaps *t, const SDL_Event *e, const SDL_JoystickID *pad_ids,
                          int pad_count) {
    if (e->type == SDL_KEYDOWN) {
        int sc = (int)e->key.keysym.scancode;
        if (sc > 0 && sc < BIND_KEYS) t->key[sc] = 1;
    } else if (e->type == SDL_CONTROLLERBUTTONDOWN) {
        int b = e->cbutton.button;
        if (b < 0 || b >= BIND_PAD_BUTTONS) return;
        for (int p = 0; p < pad_count && p < BIND_PADS; p++)
            if (pad_ids[p] == e->cbutton.which) t->pad_buttons[p] |= 1u << b;
    }
}

void cyc_input_take_taps(InputTaps *t, InputSnapshot *s) {
    for (int i = 0; i < BIND_KEYS; i++)
        if (t->key[i]) s->key_down[i] = 1;
    for (int p = 0; p < s->pad_count && p < BIND_PADS; p++)
        s->pad_buttons[p] |= t->pad_buttons[p];
    memset(t, 0, sizeof *t);
}
