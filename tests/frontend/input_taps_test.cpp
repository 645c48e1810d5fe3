// A press and its release between two input samplings still count as one press, seen by
// exactly the next sampling: keys, controller buttons and shortcut keys alike.
#include "frontend/input_taps.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

SDL_Event key(Uint32 type, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    return e;
}

SDL_Event button(Uint32 type, SDL_JoystickID which, SDL_GameControllerButton b) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = which;
    e.cbutton.button = (Uint8)b;
    e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

struct TapCase {
    const char *name;
    std::vector<SDL_Event> events; // all between two samplings; every key and button is up again
    u8 pad0;                       // player 1's byte at the next sampling
    int shortcut;                  // the shortcut down at the next sampling, or -1
};

TEST(InputTaps, APressReleasedBeforeTheSamplingCountsOnce) {
    const SDL_JoystickID ids[1] = {42};
    const TapCase cases[] = {
        {"key Z (A)", {key(SDL_KEYDOWN, SDL_SCANCODE_Z), key(SDL_KEYUP, SDL_SCANCODE_Z)}, 0x80, -1},
        {"two keys",
         {key(SDL_KEYDOWN, SDL_SCANCODE_X), key(SDL_KEYUP, SDL_SCANCODE_X),
          key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), key(SDL_KEYUP, SDL_SCANCODE_RETURN)},
         0x40 | 0x10,
         -1},
        {"pad A on the open controller",
         {button(SDL_CONTROLLERBUTTONDOWN, 42, SDL_CONTROLLER_BUTTON_A),
          button(SDL_CONTROLLERBUTTONUP, 42, SDL_CONTROLLER_BUTTON_A)},
         0x80,
         -1},
        {"pad on a joystick not opened",
         {button(SDL_CONTROLLERBUTTONDOWN, 7, SDL_CONTROLLER_BUTTON_A),
          button(SDL_CONTROLLERBUTTONUP, 7, SDL_CONTROLLER_BUTTON_A)},
         0,
         -1},
        {"screenshot key",
         {key(SDL_KEYDOWN, SDL_SCANCODE_F12), key(SDL_KEYUP, SDL_SCANCODE_F12)},
         0,
         SC_SCREENSHOT},
        {"a release alone", {key(SDL_KEYUP, SDL_SCANCODE_Z)}, 0, -1},
    };
    for (const TapCase &c : cases) {
        InputBindings b;
        cyc_bindings_default(&b);
        InputTaps taps;
        memset(&taps, 0, sizeof taps);
        for (const SDL_Event &e : c.events)
            cyc_input_note_event(&taps, &e, ids, 1);
        for (int sampling = 0; sampling < 2; sampling++) {
            // The keyboard and controller state at the sampling: everything up again.
            InputSnapshot s;
            memset(&s, 0, sizeof s);
            s.key_count = BIND_KEYS;
            s.pad_count = 1;
            snprintf(s.pad_guid[0], 40, "03000000de280000ff11000001000000");
            cyc_input_take_taps(&taps, &s);
            InputEvaluation ev;
            cyc_input_eval(&b, &s, &ev);
            u8 want = sampling == 0 ? c.pad0 : 0;
            EXPECT_EQ(ev.pads[0], want) << c.name << ", sampling " << sampling;
            for (int k = 0; k < BIND_SHORTCUTS; k++)
                EXPECT_EQ(ev.shortcut[k], sampling == 0 && k == c.shortcut ? 1 : 0)
                    << c.name << ", shortcut " << k << ", sampling " << sampling;
        }
    }
}

// A key held across the sampling is down by the keyboard state already; its press event
// adds nothing, and after the sampling only the state counts.
TEST(InputTaps, HeldKeysFollowTheKeyboardState) {
    InputBindings b;
    cyc_bindings_default(&b);
    InputTaps taps;
    memset(&taps, 0, sizeof taps);
    SDL_Event down = key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    cyc_input_note_event(&taps, &down, nullptr, 0);
    InputSnapshot s;
    memset(&s, 0, sizeof s);
    s.key_count = BIND_KEYS;
    s.key_down[SDL_SCANCODE_LEFT] = 1;
    cyc_input_take_taps(&taps, &s);
    InputEvaluation ev;
    cyc_input_eval(&b, &s, &ev);
    EXPECT_EQ(ev.pads[0], 0x02);
    s.key_down[SDL_SCANCODE_LEFT] = 0; // released: the next sampling sees it up
    cyc_input_take_taps(&taps, &s);
    cyc_input_eval(&b, &s, &ev);
    EXPECT_EQ(ev.pads[0], 0);
}

} // namespace
