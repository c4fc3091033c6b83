// Step 15 of a playing frame: which banner and which notice show, how long they last, the
// periodic autosave, and the unit card's record and place.
#include "app/frame/frame_notices.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/ground_points.h"
#include "app/network_match.h"
#include "app/state/startup_switches.h"
#include "core/env.h"
#include "app/interface/ui_actions_menus.h"
#include "menu/net_screens.h"
#include "menu/pause_menu.h"
#include "menu/status_box.h"
#include "net_match/match_feed.h"
#include "savegame/slots.h"
#include "savegame/support.h"
#include "sim_thread/sim_thread.h"

namespace vesk::app {
namespace {

using K = NetBanner::Kind;

// Callers vary only the clock flag: false stands for a match still waiting for the opponent's
// world, true for one that is running.
std::unique_ptr<net_match::MatchFeed> feed(bool clock_started) {
    auto m = std::make_unique<net_match::MatchFeed>(1, 0, net_match::Clock::now());
    m->clock_started = clock_started;
    return m;
}

// From the restored link onwards each step sets one more field on the same session and clears
// none, so each expectation also checks precedence. In rising order the banners are restored link,
// absent opponent, own lost link and match result; building a fresh session per case would lose
// that check.
TEST(NetBanner, FirstMatchingBannerWins) {
    const Instant now = net_match::Clock::now();
    {
        net_match::NetSession net;
        EXPECT_EQ(net_banner(net, now), NetBanner{});
        net.match = feed(false);
        EXPECT_EQ(net_banner(net, now), (NetBanner{K::Notice, "ЖДЁМ ЗАГРУЗКУ СОПЕРНИКА…", true}));
        net.match->clock_started = true;
        EXPECT_EQ(net_banner(net, now), NetBanner{});
        // This is a deadline compared with the instant passed in: one second ahead shows the
        // banner at now, and a call two seconds later gets none.
        net.banner_until = now + std::chrono::seconds(1);
        EXPECT_EQ(net_banner(net, now), (NetBanner{K::Notice, "СВЯЗЬ ВОССТАНОВЛЕНА", true}));
        EXPECT_EQ(net_banner(net, now + std::chrono::seconds(2)), NetBanner{});
        net.peer_down_shown = true;
        EXPECT_EQ(net_banner(net, now), (NetBanner{K::Notice, "У СОПЕРНИКА ПРОПАЛА СВЯЗЬ, ПОДОЖДИТЕ…", true}));
        net.reconnecting = true;
        // The lost-link and end banners show this field's text, while the waiting, restored and
        // absent-opponent banners carry fixed texts.
        net.status = "СВЯЗЬ ПОТЕРЯНА";
        EXPECT_EQ(net_banner(net, now), (NetBanner{K::ConnectionLost, "СВЯЗЬ ПОТЕРЯНА", false}));
        // Ended with its link lost: only the end screen.
        net.result = std::pair<std::string, uint64_t>{"ПОРАЖЕНИЕ", 10};
        net.status = "ПОРАЖЕНИЕ: ТВОИ ТЕССАРИНЫ УНИЧТОЖЕНЫ";
        EXPECT_EQ(net_banner(net, now), (NetBanner{K::MatchEnd, "ПОРАЖЕНИЕ: ТВОИ ТЕССАРИНЫ УНИЧТОЖЕНЫ", false}));
    }
    struct Case {
        const char* title;
        bool good;
    };
    // The flag comes from the title text alone. A draw counts as good, and the second title has
    // its victory word at the end, so a check of the opening word would fail it.
    for (const Case& c : {Case{"ПОБЕДА ПО ВРЕМЕНИ: 3 ПРОТИВ 1", true}, Case{"СОПЕРНИК ВЫШЕЛ — ПОБЕДА", true},
                          Case{"НИЧЬЯ: ОБЕ АРМИИ УНИЧТОЖЕНЫ", true}, Case{"ПОРАЖЕНИЕ ПО ВРЕМЕНИ", false},
                          Case{"МАТЧ ОКОНЧЕН", false}, Case{"", false}})
        EXPECT_EQ(good_result_title(c.title), c.good) << c.title;
}

// Keeps the texts and the seconds left from one call to the next. notice_line lowers the two
// timers in place, so a test reads them back from here.
struct Slots {
    std::string status = "НЕ ХВАТАЕТ РЕСУРСОВ";
    float status_left = 0.0f;
    std::string shot = "СКРИНШОТ: x.png";
    float shot_left = 0.0f;

    std::optional<Notice> line(const NoticeInputs& in, float dt) {
        return notice_line(in, status, status_left, shot, shot_left, dt);
    }
};

TEST(NoticeLine, HintAndPromptOutrankTimedNoticesWhichKeepTheirTime) {
    Slots s;
    // Both timed notices have 3 s left, so either could show if the hint or the prompt did not
    // come first. Three calls of 0.1 s must leave both at exactly 3, because a covered notice does
    // not age.
    s.status_left = 3.0f;
    s.shot_left = 3.0f;
    NoticeInputs build;
    build.build_hint = Notice{"МЕСТО СВОБОДНО", true};
    EXPECT_EQ(s.line(build, 0.1f), (Notice{"МЕСТО СВОБОДНО", true}));
    build.build_hint = Notice{"ЗДЕСЬ НЕЛЬЗЯ СТРОИТЬ", false};
    EXPECT_EQ(s.line(build, 0.1f), (Notice{"ЗДЕСЬ НЕЛЬЗЯ СТРОИТЬ", false}));
    NoticeInputs pick;
    pick.spawn_pick = true;
    EXPECT_EQ(s.line(pick, 0.1f), (Notice{"УКАЖИ ТОЧКУ СПАВНА КЛИКОМ ПО ЗЕМЛЕ (ПКМ - ОТМЕНА)", true}));
    EXPECT_EQ(s.status_left, 3.0f);  // the refusal keeps its time for after build mode
    EXPECT_EQ(s.shot_left, 3.0f);
}

TEST(NoticeLine, StatusBeforeScreenshotEachShownUntilItsTimeRunsOut) {
    Slots s;
    // The notice is chosen before dt is taken off. The status shows with 0.15 s left, shows again
    // with 0.05 s left and is then spent; only after that does the screenshot's 0.05 s buy its
    // single frame.
    s.status_left = 0.15f;
    s.shot_left = 0.05f;
    const NoticeInputs plain;
    EXPECT_EQ(s.line(plain, 0.1f), (Notice{s.status, false}));
    EXPECT_EQ(s.line(plain, 0.1f), (Notice{s.status, false}));  // shown in the frame its time runs out
    EXPECT_FLOAT_EQ(s.shot_left, 0.05f);                          // the screenshot notice waited
    EXPECT_EQ(s.line(plain, 0.1f), (Notice{s.shot, true}));
    EXPECT_EQ(s.line(plain, 0.1f), std::nullopt);
    EXPECT_EQ(s.status, "НЕ ХВАТАЕТ РЕСУРСОВ");  // texts stay after their time
}

TEST(NoticeLine, OutsideTheStrategicViewTheStatusIsNotAgedHereButHoldsTheScreenshotBack) {
    Slots s;
    s.status_left = 1.0f;
    s.shot_left = 2.0f;
    NoticeInputs fp;
    // Outside the strategic view the status is neither drawn nor aged, yet any time left on it
    // still blocks the screenshot notice. Once the status time is zero the screenshot shows and
    // ages from 2.0 to 1.9.
    fp.strategic = false;
    EXPECT_EQ(s.line(fp, 0.1f), std::nullopt);
    EXPECT_EQ(s.status_left, 1.0f);
    EXPECT_EQ(s.shot_left, 2.0f);
    s.status_left = 0.0f;
    EXPECT_EQ(s.line(fp, 0.1f), (Notice{s.shot, true}));
    EXPECT_FLOAT_EQ(s.shot_left, 1.9f);
}

// dt 0.0625 is exact in binary and below the frame's clamp: 4,800 frames are exactly 300 s.
constexpr float DT = 0.0625f;

// The thread takes over the new world and runs until stopped; the autosave tests stop it before
// they look at slots or save results.
sim_thread::SimThread thread_at_site() {
    return sim_thread::SimThread::spawn(Simulation::create(0, 7, glm::vec3(test::SITE)), sim_thread::WorldOrigin{});
}

TEST(Autosave, The4800thFrameOf0_0625SecondsSavesSlot9WithTheAutoName) {
    test::TempDataRoot root;
    AppState s;
    // The local match switch (the command ports' fog of war) is no network match: it saves.
    {
        // The override lasts only for this block, while the flag read under it stays in the state
        // for the whole test.
        env::Override local_match("VESK_MATCH", "1");
        s.match_flag = StartupSwitches::from_env().match_flag;
    }
    ASSERT_TRUE(s.match_flag);
    s.sim_thread = thread_at_site();
    s.sim_thread->set_paused(true);
    // 4,799 frames add up to 299.9375 s, just short of the interval, so none of them may save; the
    // next one reaches 300 s.
    for (int i = 1; i < 4800; ++i) ASSERT_FALSE(autosave_step(s, DT)) << i;
    EXPECT_TRUE(s.status_message.empty());
    // The default name is made from the tick, and the save takes its own tick between these two
    // readings, so the header may match either name.
    const std::string before = "АВТО " + savegame::default_name(s.sim_thread->snapshot().tick);
    ASSERT_TRUE(autosave_step(s, DT));
    const std::string after = "АВТО " + savegame::default_name(s.sim_thread->snapshot().tick);
    EXPECT_EQ(s.autosave_timer, 0.0f);
    EXPECT_EQ(s.status_message, "АВТОСОХРАНЕНИЕ: СЛОТ 10");
    EXPECT_EQ(s.status_timer, 2.5f);
    s.sim_thread->stop();  // joins the save thread
    // Slots are counted from 0 here and from 1 in the message, so index 9 is the slot the player
    // sees as 10.
    const auto header = savegame::slot_list()[9];
    ASSERT_TRUE(header.has_value());
    EXPECT_TRUE(header->name == before || header->name == after) << header->name;
    // An autosave must leave the other nine slots alone.
    for (int slot = 0; slot < 9; ++slot) EXPECT_FALSE(savegame::slot_list()[slot].has_value()) << slot;
}

TEST(Autosave, NoneInANetworkMatchAndNoneWithoutAThreadWhoseTimerRestarts) {
    test::TempDataRoot root;
    {
        AppState s;
        test::join_network_match(s, 0);
        s.sim_thread = thread_at_site();
        // 20,000 frames are 1,250 s, more than four intervals. The timer must still be zero, so
        // match time is not collected and cannot set off a save later.
        for (int i = 0; i < 20000; ++i) ASSERT_FALSE(autosave_step(s, DT));
        EXPECT_EQ(s.autosave_timer, 0.0f);
        s.sim_thread->stop();
    }
    {
        AppState s;
        // Here the match object is set directly, with no simulation thread, and no save may start
        // either.
        s.net->match = feed(true);
        for (int i = 0; i < 20000; ++i) ASSERT_FALSE(autosave_step(s, DT));
    }
    AppState s;
    // With no match the timer does run, and at 300 s it starts again although there is no world to
    // save and no message to show.
    for (int i = 0; i < 4800; ++i) ASSERT_FALSE(autosave_step(s, DT));
    EXPECT_EQ(s.autosave_timer, 0.0f);
    EXPECT_TRUE(s.status_message.empty());
    EXPECT_FALSE(savegame::slot_list()[9].has_value());
}

TEST(Autosave, AnUnwritableDataRootShowsTheFailureForTwoAndAHalfSeconds) {
    test::TempDataRoot root;
    // The data root lies at the path of an ordinary file, so no folder or slot file can be created
    // beneath it.
    const std::filesystem::path file = root.path() / "not_a_folder";
    std::ofstream(file) << "x";
    env::Override blocked("VESK_DATA_DIR", file.string());
    AppState s;
    s.sim_thread = thread_at_site();
    // One frame short of the interval, which saves running the other 4,799.
    s.autosave_timer = 300.0f - DT;
    ASSERT_TRUE(autosave_step(s, DT));
    s.sim_thread->stop();
    // The step returned true because the save was started, not because it worked. The result is
    // only known after stop has joined the save thread, and this call then turns it into the
    // message.
    show_save_results(s);
    EXPECT_TRUE(s.status_message.starts_with("СОХРАНЕНИЕ слота 10 не удалось: ")) << s.status_message;
    EXPECT_EQ(s.status_timer, 2.5f);
}

TEST(UnitCardData, RecordFromTheSnapshotAndTheThreadsRates) {
    WorldSnapshot snap;
    // The values differ from field to field wherever possible, so two swapped fields make the
    // comparison fail. A shift of -1 must reach the card unchanged.
    snap.focus_unit = FocusUnit{.index = 4, .state = 1, .group = 7, .gather_deposit = 2, .workshop_shift = -1,
                                .build_site = 5, .distance_m = 12.5f};
    snap.tick = 900;
    // The unit count on the card is the length of this array, not a field of its own.
    snap.normal.resize(6);
    snap.selected_count = 2;
    // Entry 1 is the step time and entry 2 its maximum; entries 7 to 11 become the five section
    // times in the same order.
    snap.timings_ms[1] = 1.5f;
    snap.timings_ms[2] = 4.0f;
    snap.timings_ms[7] = 0.1f;
    snap.timings_ms[8] = 0.2f;
    snap.timings_ms[9] = 0.3f;
    snap.timings_ms[10] = 0.4f;
    snap.timings_ms[11] = 0.5f;
    snap.last_stats = {1, 2, 3, 4, 5, 6, 7, 8};
    // Only side 1 is filled in, and 1 is the side passed below, so reading the other side's queue
    // or metal would give the wrong numbers.
    snap.sides[1].spawn_queue = 3;
    snap.sides[1].factory_metal = 45.5f;
    snap.gatherer_count = 9;
    snap.carrier_count = 4;
    snap.enemy_alive = 11;
    snap.enemy_cap = 14;
    snap.next_wave_s = 30.0f;
    const menu::UnitCardInfo c = unit_card_info(snap, 1, 29.5f, 0.7f);
    EXPECT_EQ(c.unit_present, 1u);
    EXPECT_EQ(c.unit_id, 4u);
    EXPECT_EQ(c.order, 7u);
    EXPECT_EQ(c.build_site, 5);
    EXPECT_EQ(c.workshop, -1);
    EXPECT_EQ(c.deposit, 2);
    EXPECT_EQ(c.state, 1);
    EXPECT_EQ(c.target_distance, 12.5f);
    EXPECT_EQ(c.tick, 900u);
    EXPECT_EQ(c.units, 6u);
    EXPECT_EQ(c.selected, 2u);
    EXPECT_EQ(c.ticks_per_second, 29.5f);
    EXPECT_EQ(c.step_ms, 1.5f);
    EXPECT_EQ(c.step_max_ms, 4.0f);
    EXPECT_EQ(c.snapshot_ms, 0.7f);
    EXPECT_EQ(c.section_ms, (std::array<float, 5>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ((std::array<uint64_t, 8>{c.march, c.los, c.los_total, c.avoid, c.clamp, c.neighbours, c.swaps, c.backs}),
              snap.last_stats);
    EXPECT_EQ(c.factory_queue, 3u);
    EXPECT_EQ(c.metal, 45.5f);
    EXPECT_EQ(c.mining, 9u);
    EXPECT_EQ(c.carriers, 4u);
    EXPECT_EQ(c.enemies_alive, 11u);
    EXPECT_EQ(c.enemies_total, 14u);
    EXPECT_EQ(c.wave_countdown, 30.0f);
    // A snapshot without a focus unit must still give a usable record, with the unit marked
    // absent.
    EXPECT_EQ(unit_card_info(WorldSnapshot{}, 0, 0.0f, 0.0f).unit_present, 0u);
}

TEST(UnitCardData, TopIsTheReadoutsOffsetPlus40CardPixels) {
    // The first case gives 7.2 + 43.2 + 8.64 = 59.04, and expanding adds 3 · 43.2 + 8.64. At 320
    // by 240 the floors apply: b is 38 rather than 14.4 and px is 2 rather than 1. At u = 1.4 b is
    // 53.2, above the capped 51.84, and px rounds 4.2 to 4.
    struct Case {
        uint32_t w, h;
        float u;
        bool collapsed;
        float top;
    };
    // t = 0.01·min(W, H) + b + c (+ 3b + c expanded), b = max(0.06·m·min(u, 1.2), 38u), c = 0.012·m;
    // px = max(round(H / 240 · u), 2).
    for (const Case& k : {Case{1280, 720, 1.0f, true, 59.04f + 120.0f}, Case{1280, 720, 1.0f, false, 197.28f + 120.0f},
                          Case{320, 240, 1.0f, true, 43.28f + 80.0f}, Case{1280, 720, 1.4f, true, 69.04f + 160.0f}})
        EXPECT_NEAR(unit_card_top(k.w, k.h, k.u, k.collapsed), k.top, 1e-3) << k.w << "x" << k.h << " u " << k.u;
}

// The step draws into the canvas what the chosen drawing calls draw on their own.
TEST(FrameNotices, DrawsTheChosenBannerNoticeAndCard) {
    const uint32_t W = 1280, H = 720;
    WorldSnapshot snap;
    snap.tick = 60;
    {
        AppState s;
        s.gpu.config.width = W;
        s.gpu.config.height = H;
        s.net->match = feed(true);
        s.net->result = std::pair<std::string, uint64_t>{"ПОБЕДА", 5};
        s.net->status = "ПОБЕДА: ВСЕ ТЕССАРИНЫ СОПЕРНИКА УНИЧТОЖЕНЫ";
        // The link is also marked lost, but the finished match wins: the expected canvas holds the
        // end screen and nothing else.
        s.net->reconnecting = true;
        s.ui.begin(W, H);
        frame_notices(s, snap, 0.1f, Instant{});
        UiCanvas want = UiCanvas::cpu_only();
        want.begin(W, H);
        menu::draw_match_end(want, W, H, s.net->status, true);
        ASSERT_EQ(s.ui.rects.size(), want.rects.size());
        for (size_t i = 0; i < want.rects.size(); ++i) EXPECT_EQ(s.ui.rects[i].rect, want.rects[i].rect) << i;
    }
    AppState s;
    s.gpu.config.width = W;
    s.gpu.config.height = H;
    s.net->match = feed(true);
    s.net->peer_down_shown = true;
    s.status_message = "НЕ ХВАТАЕТ РЕСУРСОВ";
    s.status_timer = 1.0f;
    s.ui.begin(W, H);
    // Both canvases get the same setting before drawing, and it matches the false passed to
    // unit_card_top below.
    s.ui.hud_collapsed = false;
    frame_notices(s, snap, 0.1f, Instant{});
    UiCanvas want = UiCanvas::cpu_only();
    want.begin(W, H);
    want.hud_collapsed = false;
    // Rectangles are compared index by index, so these calls must keep the step's own drawing
    // order: banner, notice, card.
    menu::draw_toast(want, W, H, "У СОПЕРНИКА ПРОПАЛА СВЯЗЬ, ПОДОЖДИТЕ…", true);
    menu::draw_toast(want, W, H, "НЕ ХВАТАЕТ РЕСУРСОВ", false);
    menu::draw_unit_card(want, W, H, unit_card_top(W, H, 1.0f, false), unit_card_info(snap, 0, 0.0f, 0.0f));
    ASSERT_EQ(s.ui.rects.size(), want.rects.size());
    for (size_t i = 0; i < want.rects.size(); ++i) {
        EXPECT_EQ(s.ui.rects[i].rect, want.rects[i].rect) << i;
        EXPECT_EQ(s.ui.rects[i].color, want.rects[i].color) << i;
    }
    EXPECT_FLOAT_EQ(s.status_timer, 0.9f);
    EXPECT_EQ(s.autosave_timer, 0.0f);  // a network match
}

}  // namespace
}  // namespace vesk::app
