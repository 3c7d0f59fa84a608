// Where a window opens: its frame (title bar and borders) inside the screen's available
// area, clear of other windows' bars, and a stored place that comes back where it was.
#include "framework/app/Screengeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

screen_rect_struct Rect(int left, int top, int width, int height) { return {left, top, width, height}; }

// A title bar of 20 and the borders of a usual window manager; and no frame at all.
const frame_margins_struct Framed{1, 20, 1, 5};
const frame_margins_struct Frameless{};
const screen_rect_struct Screen = Rect(0, 0, 1600, 1000);

}  // namespace

TEST(WindowPlace, FrameInsideTheAreaTable)
{
    struct Case {
        const char* name;
        screen_rect_struct wanted;
        frame_margins_struct frame;
        screen_rect_struct area;
        int minWidth, minHeight;
        screen_rect_struct client;
    } cases[] = {
        {"stored top 10: title bar whole", Rect(10, 10, 1180, 780), Framed, Screen, 0, 0, Rect(11, 30, 1180, 780)},
        {"at the corner", Rect(0, 0, 600, 400), Framed, Screen, 0, 0, Rect(1, 20, 600, 400)},
        {"no frame", Rect(10, 10, 600, 400), Frameless, Screen, 0, 0, Rect(10, 10, 600, 400)},
        {"above and left of the area", Rect(-50, -40, 600, 400), Framed, Screen, 0, 0, Rect(1, 20, 600, 400)},
        // The time series default: top 150, the whole work area's width, height to its bottom.
        {"tall window moved up", Rect(0, 150, 1601, 850), Framed, Screen, 400, 250, Rect(1, 145, 1598, 850)},
        {"beyond the bottom right", Rect(1500, 900, 400, 300), Framed, Screen, 0, 0, Rect(1199, 695, 400, 300)},
        {"larger than the area: cut", Rect(50, 100, 1700, 1200), Framed, Screen, 300, 200,
         Rect(1, 20, 1598, 975)},
        {"never below the minimum, title bar inside", Rect(10, 10, 900, 900), Framed, Rect(0, 0, 600, 500), 700,
         600, Rect(1, 20, 700, 600)},
        {"small window never grown", Rect(50, 100, 200, 100), Framed, Screen, 300, 200, Rect(51, 120, 200, 100)},
        {"below a top panel", Rect(0, 0, 800, 500), Framed, Rect(0, 30, 1600, 970), 0, 0, Rect(1, 50, 800, 500)},
        {"second screen to the right", Rect(1500, 10, 800, 500), Framed, Rect(1600, 0, 1280, 1024), 0, 0,
         Rect(1601, 30, 800, 500)},
    };
    for (const Case& c : cases) {
        window_place_request_struct request;
        request.Wanted = c.wanted;
        request.Frame = c.frame;
        request.Area = c.area;
        request.MinWidth = c.minWidth;
        request.MinHeight = c.minHeight;
        EXPECT_EQ(PlaceWindowRect(request), c.client) << c.name;
    }
}

TEST(WindowPlace, ClearOfOtherWindowsBarsTable)
{
    // The main window at top 10: title, menu and tool bar down to 90.
    const screen_rect_struct mainBars = Rect(10, 10, 1182, 80);
    struct Case {
        const char* name;
        screen_rect_struct wanted;
        std::vector<screen_rect_struct> bars;
        int minHeight;
        screen_rect_struct client;
    } cases[] = {
        {"map over the main window's tool bar goes below it", Rect(830, 10, 768, 432), {mainBars}, 100,
         Rect(831, 110, 768, 432)},
        {"a window below the bars stays", Rect(600, 200, 768, 432), {mainBars}, 100, Rect(601, 220, 768, 432)},
        {"touching is not covering", Rect(600, 90, 768, 432), {mainBars}, 100, Rect(601, 110, 768, 432)},
        {"beside the bars stays", Rect(1200, 10, 390, 432), {mainBars}, 100, Rect(1201, 30, 390, 432)},
        // A bar is worth a move, never a smaller window: with no room clear of it, the
        // window keeps its size where it fits.
        {"no room below or above: its size where it fits", Rect(0, 150, 1598, 850), {Rect(10, 300, 1182, 80)}, 212,
         Rect(1, 145, 1598, 850)},
        {"moved up to end above a bar lower down, whole", Rect(0, 500, 800, 300), {Rect(0, 700, 1600, 80)}, 100,
         Rect(1, 395, 800, 300)},
        {"below the bar when that is nearer", Rect(0, 50, 800, 300), {mainBars, Rect(0, 700, 1600, 80)}, 100,
         Rect(1, 110, 800, 300)},
        {"no room for the minimum: stays inside the screen", Rect(100, 100, 600, 400), {Rect(0, 0, 1600, 900)},
         200, Rect(101, 120, 600, 400)},
        {"past one bar into another, and past it too", Rect(600, 50, 500, 300),
         {Rect(0, 0, 800, 100), Rect(700, 400, 800, 80)}, 100, Rect(601, 500, 500, 300)},
        // The time series of its saved height, a map moved low on the screen: the height
        // stays, the map's bars are covered.
        {"a bar low on the screen: the saved height stays", Rect(0, 150, 1598, 850),
         {mainBars, Rect(600, 700, 944, 75)}, 212, Rect(1, 145, 1598, 850)},
        {"a bar high on the screen: the saved height stays", Rect(0, 150, 1598, 850), {Rect(10, 100, 1182, 200)},
         212, Rect(1, 145, 1598, 850)},
        // Saved on a smaller screen (600 high), opened with another plot window's bars
        // below the main window's: below them at its own height.
        {"saved height below the bars it met", Rect(0, 150, 1264, 600), {mainBars, Rect(0, 125, 1266, 60)}, 212,
         Rect(1, 205, 1264, 600)},
    };
    for (const Case& c : cases) {
        window_place_request_struct request;
        request.Wanted = c.wanted;
        request.Frame = Framed;
        request.Area = Screen;
        request.MinWidth = 100;
        request.MinHeight = c.minHeight;
        request.KeepClear = c.bars;
        const screen_rect_struct client = PlaceWindowRect(request);
        EXPECT_EQ(client, c.client) << c.name;
        EXPECT_LE(client.Bottom() + Framed.Bottom, Screen.Bottom()) << c.name;
    }
}

// A small tool window (a plot list) goes up or down, at its size, to where it covers least
// of the other windows (the nearest such place).
TEST(WindowPlace, CoversLeastOfOtherWindowsTable)
{
    const screen_rect_struct mainBars = Rect(10, 10, 1182, 80);
    const screen_rect_struct map = Rect(1195, 0, 405, 511);  // the map at the top right
    const screen_rect_struct main = Rect(10, 10, 1182, 801);
    struct Case {
        const char* name;
        screen_rect_struct wanted;
        std::vector<screen_rect_struct> avoid;
        screen_rect_struct client;
    } cases[] = {
        {"over the map: below it", Rect(1186, 196, 412, 299), {map}, Rect(1187, 531, 412, 299)},
        // The main window's edge is covered down to its bottom: the screen's bottom covers
        // least of it.
        {"over the map and an edge of the main window", Rect(1186, 196, 412, 299), {map, main},
         Rect(1187, 696, 412, 299)},
        {"clear already: stays", Rect(1186, 600, 412, 299), {map}, Rect(1187, 620, 412, 299)},
        {"no clear place: where it covers least", Rect(300, 300, 400, 300), {Rect(0, 0, 1600, 450), Rect(0, 650, 1600, 350)},
         Rect(301, 345, 400, 300)},
        {"below the window it would cover", Rect(100, 100, 400, 300), {Rect(0, 90, 1600, 500)},
         Rect(101, 610, 400, 300)},
    };
    for (const Case& c : cases) {
        window_place_request_struct request;
        request.Wanted = c.wanted;
        request.Frame = Framed;
        request.Area = Screen;
        request.KeepClear = {mainBars};
        request.Avoid = c.avoid;
        const screen_rect_struct client = PlaceWindowRect(request);
        EXPECT_EQ(client, c.client) << c.name << ": " << client.Left << "," << client.Top;
    }
    // Clear of the bars, it never goes onto one to leave a window: above the window and below
    // it lie other windows' tool bars, so it ends above the lower bar instead.
    window_place_request_struct request;
    request.Wanted = Rect(100, 100, 400, 300);
    request.Frame = Framed;
    request.Area = Screen;
    request.KeepClear = {Rect(0, 0, 1600, 90), Rect(0, 600, 1600, 80)};
    request.Avoid = {Rect(0, 90, 1600, 500)};
    EXPECT_EQ(PlaceWindowRect(request), Rect(101, 295, 400, 300));
}

TEST(WindowPlace, BesideAnotherWindowTable)
{
    // A movement window's list at the screen's left below the main window's bars, and a
    // plot window of the whole screen's width that opens from it.
    const screen_rect_struct mainBars = Rect(10, 10, 1182, 80);
    const screen_rect_struct plotDefault = Rect(0, 150, 1598, 825);
    struct Case {
        const char* name;
        screen_rect_struct wanted;
        screen_rect_struct beside;
        int minWidth;
        screen_rect_struct client;
    } cases[] = {
        {"to the right of a list at the left", plotDefault, Rect(0, 90, 737, 464), 782, Rect(738, 170, 861, 825)},
        {"to the left of a list at the right", plotDefault, Rect(850, 90, 737, 464), 782, Rect(1, 170, 848, 825)},
        {"not over the list: stays", Rect(800, 150, 780, 500), Rect(0, 90, 737, 464), 300, Rect(801, 170, 780, 500)},
        {"no side holds it: below the list", Rect(0, 100, 1598, 500), Rect(450, 90, 700, 300), 900,
         Rect(1, 410, 1598, 500)},
        {"no room anywhere: as far aside and as narrow as it can", plotDefault, Rect(400, 400, 612, 325), 782,
         Rect(817, 170, 782, 825)},
        {"no side holds its minimum: against the far edge", Rect(0, 150, 900, 825), Rect(0, 90, 737, 464), 900,
         Rect(699, 170, 900, 825)},
        {"the far edge at the left", Rect(700, 150, 900, 825), Rect(863, 90, 737, 464), 900,
         Rect(1, 170, 900, 825)},
    };
    for (const Case& c : cases) {
        window_place_request_struct request;
        request.Wanted = c.wanted;
        request.Frame = Framed;
        request.Area = Screen;
        request.MinWidth = c.minWidth;
        request.MinHeight = 200;
        request.KeepClear = {mainBars};
        request.Beside = c.beside;
        const screen_rect_struct client = PlaceWindowRect(request);
        EXPECT_EQ(client, c.client) << c.name << ": " << client.Left << "," << client.Top << " " << client.Width << "x"
                                    << client.Height;
    }
}

TEST(WindowPlace, StoredPlaceComesBackWhereItWas)
{
    // Save and reopen, again and again: the frame neither creeps nor leaves the screen.
    const frame_margins_struct frames[] = {Framed, Frameless, {4, 28, 4, 4}};
    const screen_rect_struct stored[] = {Rect(10, 10, 1180, 780), Rect(0, 0, 960, 600), Rect(300, 250, 640, 400),
                                         Rect(950, 10, 640, 400)};
    for (const frame_margins_struct& frame : frames)
        for (const screen_rect_struct& place : stored) {
            screen_rect_struct now = place;
            for (int reopen = 0; reopen < 3; ++reopen) {
                window_place_request_struct request;
                request.Wanted = now;
                request.Frame = frame;
                request.Area = Screen;
                const screen_rect_struct client = PlaceWindowRect(request);
                EXPECT_GE(client.Top - frame.Top, Screen.Top);
                now = StoredWindowPlace(client, frame);
            }
            EXPECT_EQ(now, place) << place.Left << "," << place.Top << " frame top " << frame.Top;
        }
}
