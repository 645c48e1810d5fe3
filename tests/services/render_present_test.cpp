#include "services/render.h"
#include "core/machine.h"
#include "core/machine_ext.h"
#include "core/ppu/ppu.h"
#include "services/width.h"
#include "tests/runtime/test_machine.h"
#include <gtest/gtest.h>

namespace {

constexpr u32 BLACK = 0xFF000000u;
constexpr u32 RED = 0xFFFF0000u;

struct Present : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(testm::boot(testm::Image(0, 1, 1)), "");
        cyc_video_reset();
        cyc_render_set_compositor(nullptr, nullptr);
        cyc_render_set_margins(-1, -1);
        // A picture that is nowhere black: palette index $30 is white, $21 a light blue.
        for (int i = 0; i < 256 * 240; i++) hw_frame_index[i] = (i & 1) ? 0x30 : 0x21;
        cyc_render_frame_done();
    }
    void TearDown() override {
        cyc_render_set_compositor(nullptr, nullptr);
        cyc_render_set_margins(-1, -1);
        cyc_video_reset();
    }
};

PresentStats stats() {
    PresentStats s;
    cyc_render_stats(&s);
    return s;
}

int s_compose_calls;
int s_origin_seen;
int paint_red(u32 *canvas, int width, int height, int origin, const u32 *native, void *user) {
    s_compose_calls++;
    s_origin_seen = origin;
    EXPECT_NE(native, nullptr);
    for (int i = 0; i < width * height; i++) canvas[i] = RED;
    int *wanted = (int *)user;
    if (wanted) cyc_render_set_native_origin(*wanted);
    return 1;
}
int decline(u32 *, int, int, int, const u32 *, void *) { return 0; }

} // namespace

TEST_F(Present, StockWidthReturnsTheNativeFrame) {
    PresentStats before = stats();
    int w = 0, h = 0;
    const u32 *p = cyc_render_present(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(p, cyc_frame_argb());
    EXPECT_EQ(p[1], hw_palette_argb[0x30]);
    EXPECT_EQ(stats().native, before.native + 1);
    EXPECT_EQ(stats().pillarboxed, before.pillarboxed);
    cyc_render_present(&w, &h);
    EXPECT_EQ(stats().native, before.native + 1) << "nothing changed, nothing counted";
    cyc_render_frame_done();
    cyc_render_present(&w, &h);
    EXPECT_EQ(stats().native, before.native + 2);
}

TEST_F(Present, WideWithoutCompositorIsPillarboxed) {
    cyc_video_request_width(426);
    int w = 0, h = 0;
    const u32 *p = cyc_render_present(&w, &h);
    ASSERT_EQ(w, 426);
    ASSERT_EQ(h, 240);
    const u32 *native = cyc_frame_argb();
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 426; x++) {
            u32 want = x < 85 || x > 340 ? BLACK : native[y * 256 + x - 85];
            ASSERT_EQ(p[y * 426 + x], want) << x << "," << y;
        }
    }
    EXPECT_EQ(cyc_render_native_origin(426), 85);
    EXPECT_EQ(cyc_render_native_origin(256), 0);
    EXPECT_EQ(cyc_render_native_origin(200), 0);
    EXPECT_EQ(cyc_render_native_origin(560), 152);
}

TEST_F(Present, NothingIsRebuiltUntilTheFrameIsDone) {
    cyc_video_request_width(560);
    int w, h;
    const u32 *p = cyc_render_present(&w, &h);
    PresentStats before = stats();
    u32 kept = p[240 * 560 / 2 + 280];
    for (int i = 0; i < 256 * 240; i++) hw_frame_index[i] = 0x0F;
    EXPECT_EQ(cyc_render_present(&w, &h), p);
    EXPECT_EQ(p[240 * 560 / 2 + 280], kept);
    EXPECT_EQ(stats().pillarboxed, before.pillarboxed);
    cyc_render_frame_done();
    cyc_render_present(&w, &h);
    EXPECT_EQ(stats().pillarboxed, before.pillarboxed + 1);
    EXPECT_EQ(p[240 * 560 / 2 + 280], hw_palette_argb[0x0F]);
    // A width change rebuilds as well.
    cyc_video_request_width(600);
    cyc_render_present(&w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(stats().pillarboxed, before.pillarboxed + 2);
}

TEST_F(Present, CompositorWithOriginAndMargins) {
    cyc_video_request_width(500);
    int wanted = 100;
    cyc_render_set_compositor(paint_red, &wanted);
    EXPECT_TRUE(cyc_render_has_compositor());
    cyc_render_set_margins(10, 20);
    s_compose_calls = 0;
    PresentStats before = stats();
    int w, h;
    const u32 *p = cyc_render_present(&w, &h);
    EXPECT_EQ(s_compose_calls, 1);
    EXPECT_EQ(s_origin_seen, 500 / 2 - 128);
    EXPECT_EQ(stats().composed, before.composed + 1);
    EXPECT_EQ(stats().pillarboxed, before.pillarboxed);
    for (int x = 0; x < 500; x++) {
        u32 want = x < 90 || x >= 376 ? BLACK : RED;
        EXPECT_EQ(p[7 * 500 + x], want) << x;
    }
    EXPECT_EQ(cyc_render_native_origin(500), 100);
    EXPECT_EQ(cyc_render_native_origin(600), 600 / 2 - 128);

    // Margins that reach past the edges, and negative ones that leave the sides alone.
    cyc_render_set_margins(200, 500);
    cyc_render_present(&w, &h);
    EXPECT_EQ(s_compose_calls, 2) << "a margin change rebuilds";
    EXPECT_EQ(p[0], RED);
    EXPECT_EQ(p[499], RED);
    cyc_render_set_margins(-1, 0);
    cyc_render_present(&w, &h);
    EXPECT_EQ(p[0], RED);
    EXPECT_EQ(p[355], RED);
    EXPECT_EQ(p[356], BLACK);

    // Asking for an origin outside a compositor call does nothing.
    cyc_render_set_native_origin(3);
    EXPECT_EQ(cyc_render_native_origin(500), 100);
}

TEST_F(Present, DecliningCompositorFallsBackToPillarbox) {
    cyc_video_request_width(426);
    cyc_render_set_compositor(decline, nullptr);
    PresentStats before = stats();
    int w, h;
    const u32 *p = cyc_render_present(&w, &h);
    EXPECT_EQ(stats().composed, before.composed);
    EXPECT_EQ(stats().pillarboxed, before.pillarboxed + 1);
    EXPECT_EQ(p[0], BLACK);
    EXPECT_EQ(p[85], cyc_frame_argb()[0]);
}
