/*
 * Exercises the port through which an outside module commands a side, partly over real loopback
 * connections and partly by direct calls. A frame call sends a state as one JSON line when it is
 * due and puts the commands from the module's answers on the bus, marked with their origin.
 * build_port_state decides what a side is shown, and translate_port_commands adapts parsed
 * commands to the side the port acts for. The socket work runs beside the test, so the effects of
 * a connection or a write are polled for.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "aoi/aoi.h"
#include "connector/port_exchange.h"
#include "core/log.h"

namespace vesk::connector {
namespace {

using namespace std::chrono_literals;

// A commander module on the far side of the port.
struct Module {
    // Is -1 when no socket is open, which lets close() run twice without harm.
    int fd = -1;
    // Bytes received after the last line handed out. One recv can bring the start of the next
    // line, which must not be lost.
    std::string carry;
    explicit Module(uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // Limits a blocked read to 20 seconds, so a state that never arrives fails the test
        // instead of hanging it.
        timeval tv{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Module() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Returns the next line without its line feed. The result is also empty when the connection
    // ends, fails or times out, so callers take an empty line to mean that nothing came.
    std::string read_line() {
        char buf[4096];
        // TCP keeps no message borders, so a state may arrive in several pieces. Reading goes on
        // until a line feed is in the buffer.
        while (carry.find('\n') == std::string::npos) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return "";
            carry.append(buf, static_cast<size_t>(n));
        }
        const size_t lf = carry.find('\n');
        std::string line = carry.substr(0, lf);
        carry.erase(0, lf + 1);
        return line;
    }
    // Without MSG_NOSIGNAL, writing to a connection the port has closed would raise SIGPIPE and
    // end the whole test program.
    void write(const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
};

// Repeats the check for up to 20 seconds, with one last try at the end. The checks passed in often
// run a frame themselves, so polling also drives the port forward, and they must bear being called
// many times.
bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

// A world of hand-placed units: side 0 near the origin direction, enemies near and far.
WorldSnapshot small_snapshot(uint64_t tick) {
    WorldSnapshot s;
    s.tick = tick;
    const DVec3 home = normalize(DVec3{0.0, 0.0, 1.0});
    // Steps east on the tangent plane and projects back onto the sphere. At these distances the
    // result is very close to an arc of east_m metres.
    const auto at_m = [&](double east_m) { return normalize(DVec3{east_m / R, 0.0, 1.0}); };
    // These lists run in parallel, and a unit's id is its position in them. Units 0 and 3 belong
    // to side 0, units 1 and 2 to side 1.
    s.normal = {home, at_m(30.0), at_m(5000.0), at_m(-40.0)};
    s.faction = {0, 1, 1, 0};
    s.state = {0, 0, 0, 3};  // the last one is dead
    s.ustatus = {4, 0, 0, 0};
    s.sides[0].resources.energy = 5.0f;
    s.sides[1].resources.metal = 77.0f;
    for (int i = 0; i < 10; ++i) {
        Deposit d;
        // The deposits run from 1000 m at index 0 down to 100 m at index 9, the reverse of the
        // order expected in a state. The nearest one holds an amount of just 1.
        d.normal = at_m(100.0 * (10 - i));
        d.amount = i == 9 ? 1.0f : 50.0f;
        s.deposits.push_back(d);
    }
    return s;
}

TEST(CommandPort, AModuleGetsStatesInLockstepAndItsSelectionMovesUnits) {
    auto port = CommandPort::listen("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().to_string();
    std::vector<PortSlot> slots;
    slots.push_back({std::move(*port), 0, {}});
    Module m(slots[0].port->port());
    BusQueue bus;
    uint64_t port_tick = 0;
    WorldSnapshot snap = small_snapshot(0);
    PortGame game;
    game.snapshot = &snap;
    std::vector<uint64_t> ticks;
    // Frames step the tick by one; the module answers each state.
    const std::string answers[] = {R"({"commands":[]})", R"({"commands":[{"op":"select","ids":[0,1]}]})",
                                   R"({"commands":[{"op":"move","lon":1,"lat":2}]})", R"({"commands":[]})"};
    size_t answered = 0;
    // The upper bound on the tick stops the loop if the answers are never all used.
    for (uint64_t tick = 1; answered < 4 && tick < 100000; ++tick) {
        snap.tick = tick;
        ports_game_frame(slots, port_tick, game, bus);
        // A state is due at each 15th tick, and reading at other ticks would block.
        if (tick % 15 == 0) {
            const std::string line = m.read_line();
            ASSERT_FALSE(line.empty());
            const auto doc = nlohmann::json::parse(line);
            ticks.push_back(doc["tick"].get<uint64_t>());
            m.write(answers[answered++] + "\n");
            // The wait matters for the third answer, the move, which must reach the bus. For the
            // others one frame is enough. Repeated frames at the same tick must not send another
            // state, or the list of ticks below would hold duplicates.
            ASSERT_TRUE(eventually([&] {
                ports_game_frame(slots, port_tick, game, bus);
                return answered != 3 || !bus.records.empty();
            }));
        }
    }
    EXPECT_EQ(ticks, (std::vector<uint64_t>{15, 30, 45, 60}));
    // The select puts nothing on the bus in this test. It is remembered for the port and supplies
    // the ids when the move arrives in a later answer, and the two together become one MatchOrder.
    ASSERT_EQ(bus.records.size(), 1u);
    const auto& order = std::get<cmd::MatchOrder>(bus.records[0].command);
    // Unit 1 belongs to the other side but stays in the list: the order carries the selection as
    // given, together with the port's own side.
    EXPECT_EQ(order.ids, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(order.faction, 0);
    // The origin number is the slot's side plus one, so side 0 is remote 1 and side 1 is remote 2.
    EXPECT_EQ(bus.records[0].origin, CommandOrigin::remote(1));
}

TEST(CommandPort, ANewModuleGetsTheWaitingStateAfterTheFirstLeaves) {
    log::Capture cap;
    auto port = CommandPort::listen("127.0.0.1:0");
    ASSERT_TRUE(port);
    std::vector<PortSlot> slots;
    slots.push_back({std::move(*port), 1, {}});
    BusQueue bus;
    uint64_t port_tick = 0;
    {
        // The inner block ends the module's life, and its destructor closes the connection while
        // the port stays open.
        Module m(slots[0].port->port());
        ports_menu_frame(slots, port_tick, bus);
        const auto doc = nlohmann::json::parse(m.read_line());
        // In the menu there is no snapshot, and the state carries tick 0 but still names the side.
        EXPECT_EQ(doc["tick"], 0);
        EXPECT_EQ(doc["my_faction"], 1);
        m.write(R"({"commands":[{"op":"press","id":"MenuPlay"}]})" "\n");
        ASSERT_TRUE(eventually([&] {
            ports_menu_frame(slots, port_tick, bus);
            return !bus.records.empty();
        }));
        EXPECT_EQ(std::get<cmd::UiPress>(bus.records[0].command).id, UiButton{UiButtonKind::MenuPlay});
        EXPECT_EQ(bus.records[0].origin, CommandOrigin::remote(2));
        ports_menu_frame(slots, port_tick, bus);  // a state waits in the slot
    }
    // The departure has to be noticed before the next module connects, since the port serves one
    // module at a time and then waits for another.
    ASSERT_TRUE(eventually([&] { return cap.contains("CONNECT/1: модуль отключился — жду следующего"); }));
    ports_menu_frame(slots, port_tick, bus);
    Module next(slots[0].port->port());
    // The newcomer gets a state without having sent anything.
    EXPECT_FALSE(next.read_line().empty());
}

// A module line may hold 1,048,576 bytes before its line feed. A longer one, however it is
// split on the way, is read to its end and dropped with one warning, as an answer without
// commands: the connection stays and the line written after it acts.
TEST(CommandPort, AnOverLongLineIsDroppedAndTheNextLineActs) {
    constexpr size_t LIMIT = 1'048'576;
    const std::string first = R"({"commands":[{"op":"press","id":"MenuPlay"}]})";
    const std::string next = R"({"commands":[{"op":"press","id":"MenuSettings"}]})";
    struct Case {
        const char* name;
        size_t length;  // bytes before the line feed
        char padding;   // fills the line after its JSON
        bool taken;
    };
    // The first two cases sit on either side of the limit, so a comparison that is off by one
    // fails one of them. The third shows that bytes which are not valid UTF-8 neither stop the
    // skipping nor spoil the warning.
    for (const Case& c : {Case{"exactly the limit", LIMIT, ' ', true}, Case{"one byte over", LIMIT + 1, ' ', false},
                          Case{"2 MiB, not UTF-8", 2 * LIMIT, '\xFF', false}}) {
        SCOPED_TRACE(c.name);
        log::Capture cap;
        auto port = CommandPort::listen("127.0.0.1:0");
        ASSERT_TRUE(port);
        std::vector<PortSlot> slots;
        slots.push_back({std::move(*port), 0, {}});
        BusQueue bus;
        uint64_t port_tick = 0;
        Module m(slots[0].port->port());
        ports_menu_frame(slots, port_tick, bus);
        ASSERT_FALSE(m.read_line().empty());
        std::string line = first;
        // Padding goes after the JSON. Trailing spaces are legal there, so the line of exactly the
        // limit still parses and its press counts.
        line.resize(c.length, c.padding);
        // Both lines go out in one write. If skipping stopped too early or too late, the remainder
        // would run into the second line and its press would be lost.
        m.write(line + "\n" + next + "\n");
        const auto pressed = [&] {
            std::vector<UiButtonKind> out;
            for (const auto& r : bus.records) out.push_back(std::get<cmd::UiPress>(r.command).id.kind);
            return out;
        };
        // A line within the limit gives both presses in order, while a dropped one leaves just the
        // second.
        const std::vector<UiButtonKind> expected =
            c.taken ? std::vector<UiButtonKind>{UiButtonKind::MenuPlay, UiButtonKind::MenuSettings}
                    : std::vector<UiButtonKind>{UiButtonKind::MenuSettings};
        // The wait ends at the expected number or more, so a surplus press is not hidden but fails
        // the comparison that follows.
        ASSERT_TRUE(eventually([&] {
            ports_menu_frame(slots, port_tick, bus);
            return pressed().size() >= expected.size();
        }));
        EXPECT_EQ(pressed(), expected);
        size_t warnings = 0;
        // Each match adds 1, as the bool converts to a number. The prefix picks out the warnings
        // about the line itself.
        for (const auto& l : cap.lines()) warnings += l.starts_with("WARNING vesk::connector: CONNECT/1: строка модуля");
        EXPECT_EQ(warnings, c.taken ? 0u : 1u);
        if (!c.taken) {
            EXPECT_TRUE(cap.contains(fmt::format("строка модуля длиной {} байт больше предела 1048576 байт", c.length)));
        }
        // An over-long line must not cost the connection, so the module is still attached and no
        // departure was logged.
        EXPECT_TRUE(slots[0].port->module_connected());
        EXPECT_FALSE(cap.contains("модуль отключился"));
    }
}

TEST(PortState, MatchFogHidesFarEnemiesAndDepositsAreNearestFirst) {
    const WorldSnapshot snap = small_snapshot(30);
    PortView v;
    v.side = 0;
    // Match mode turns on the fog: enemies show when they are near the side's own units, whatever
    // the camera does. Unit 1 at 30 m passes and unit 2 at 5000 m does not.
    v.match_flag = true;
    const auto s = build_port_state(snap, v);
    ASSERT_EQ(s.units.size(), 2u);  // own unit and the enemy beside it; far enemy and dead unit gone
    EXPECT_EQ(s.units[0].id, 0u);
    EXPECT_EQ(s.units[0].status, 4);
    EXPECT_EQ(s.units[1].id, 1u);
    ASSERT_EQ(s.deposits.size(), 8u);
    // Index 8 lies at 200 m and index 1 at 900 m. Index 0, at 1000 m, would be the ninth and falls
    // past the limit of eight.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(s.deposits[i].index, 8 - i);  // nearest first, amount 1 left out
    EXPECT_EQ(s.resources[0], 5.0f);

    // Without the fog: every live unit the camera shows (over the home, 7.5 km view radius).
    v.match_flag = false;
    v.camera_focus = snap.normal[0];
    v.camera_distance = 2000.0;
    // The enemy at 5 km now comes in, but the dead unit stays out with or without fog.
    EXPECT_EQ(build_port_state(snap, v).units.size(), 3u);

    WorldSnapshot lonely = snap;
    // With all units on side 1, side 0 has none to measure distances from, and its deposit list is
    // empty.
    lonely.faction = {1, 1, 1, 1};
    v.side = 0;
    EXPECT_TRUE(build_port_state(lonely, v).deposits.empty());
}

// Outside match mode a module gets its own side's live units wherever the camera looks, and
// the other side's units that the player's camera shows: the view reaches
// clamp(2.5 d + 2500, 3000, 60000) m around the focus, or the horizon when that is nearer.
TEST(PortState, OutsideMatchModeOwnUnitsAlwaysAndTheOthersAsTheCameraShows) {
    const WorldSnapshot snap = small_snapshot(30);  // side 0 at 0 m (and dead at -40 m), side 1 at 30 m and 5 km east
    const auto at_m = [](double east_m) { return normalize(DVec3{east_m / R, 0.0, 1.0}); };
    const auto ids = [](const ConnectorState& s) {
        std::vector<uint32_t> out;
        for (const auto& u : s.units) out.push_back(u.id);
        return out;
    };
    struct Case {
        const char* name;
        uint8_t side;
        double focus_east_m;
        double distance_m;
        std::vector<uint32_t> listed;
    };
    // At distance 200 the view is 2.5 * 200 + 2500 = 3000 m, so from 5000 m east the enemy at 30 m
    // is out of reach. At 1.0e6 the formula gives far more than 60000 and is cut to that, which
    // still covers units 40 km away. At distance 1 the horizon of 2.6 km is nearer than the 3000 m
    // minimum: from 2700 m east, unit 1 is 2670 m away and hidden, unit 2 is 2300 m away and
    // shown.
    for (const Case& c : {Case{"near, 3 km view", 0, 0.0, 200.0, {0, 1}},
                          Case{"near, 7.5 km view", 0, 0.0, 2000.0, {0, 1, 2}},
                          Case{"over the far enemy", 0, 5000.0, 200.0, {0, 2}},
                          Case{"far away", 0, 40000.0, 200.0, {0}},
                          Case{"high above, 60 km view", 0, 40000.0, 1.0e6, {0, 1, 2}},
                          Case{"on the ground, 2.6 km horizon", 0, 2700.0, 1.0, {0, 2}},
                          Case{"side 1, camera on side 0", 1, 0.0, 200.0, {0, 1, 2}},
                          Case{"side 1, camera far from side 0", 1, 5000.0, 200.0, {1, 2}},
                          Case{"side 1, camera far away", 1, 40000.0, 200.0, {1, 2}}}) {
        PortView v;
        v.side = c.side;
        v.camera_focus = at_m(c.focus_east_m);
        v.camera_distance = c.distance_m;
        const ConnectorState s = build_port_state(snap, v);
        EXPECT_EQ(ids(s), c.listed) << c.name;
        // The side always has listed units, so it always gets its deposits.
        EXPECT_EQ(s.deposits.size(), 8u) << c.name;
        // Unit 0 is side 0's own, so it heads the list wherever the camera is, and its status
        // comes through unchanged.
        if (c.side == 0) {
            ASSERT_FALSE(s.units.empty()) << c.name;
            EXPECT_EQ(s.units[0].status, 4) << c.name;
        }
    }
}

// The fog index must see exactly the cells that aoi::cells_in_radius gives around own cells.
TEST(PortState, MatchFogEqualsTheUnionOfCellsInRadius) {
    WorldSnapshot snap;
    const DVec3 home = normalize(DVec3{0.3, 0.2, 0.93});
    const TangentBasis b = tangent_basis(home);
    for (int i = 0; i < 400; ++i) {
        const double angle = i * 2.399963229728653;
        // The square root spreads the units evenly over a disc instead of crowding them at its
        // centre. Own units, the even ones, stay within 1500 m and enemies reach 3000 m, so some
        // enemies lie well outside the area the own side sees.
        const double r = (i % 2 == 0 ? 1500.0 : 3000.0) * std::sqrt((i % 97) / 97.0);
        snap.normal.push_back(offset_on_sphere(home, b.east, b.north, r * std::cos(angle) / R, r * std::sin(angle) / R));
        snap.faction.push_back(static_cast<uint8_t>(i % 2 == 0 ? 0 : 1));
        snap.state.push_back(0);
    }
    std::vector<aoi::AoiCellId> seen;
    // Builds the expected answer by the slow, direct way: the cells around each own unit's cell,
    // all put in one list. The radius is measured from the centre of the cell and not from the
    // unit, so units sharing a cell see the same area.
    for (size_t i = 0; i < snap.normal.size(); i += 2)
        for (const auto c : aoi::cells_in_radius(aoi::cell_centre(aoi::cell_of_direction(snap.normal[i], FOG_LEVEL)),
                                                 FOG_RADIUS_M, FOG_LEVEL))
            seen.push_back(c);
    // binary_search needs sorted input. Duplicates from overlapping areas do no harm.
    std::sort(seen.begin(), seen.end());
    PortView v;
    v.match_flag = true;
    const auto s = build_port_state(snap, v);
    size_t expected = 0, hidden = 0;
    for (size_t i = 1; i < snap.normal.size(); i += 2) {
        const bool in = std::binary_search(seen.begin(), seen.end(), aoi::cell_of_direction(snap.normal[i], FOG_LEVEL));
        const bool listed = std::any_of(s.units.begin(), s.units.end(), [&](const PortUnit& u) { return u.id == i; });
        // Visibility is decided by cell: an enemy is listed exactly when its cell is in the union,
        // even if its own distance would suggest otherwise.
        EXPECT_EQ(listed, in) << i;
        expected += in;
        hidden += !in;
    }
    // Both groups must be well filled, or the comparison could pass with everything visible or
    // everything hidden.
    EXPECT_GT(expected, 20u);
    EXPECT_GT(hidden, 20u);
}

TEST(PortState, DenyIsTheNewerOfBothRefusals) {
    WorldSnapshot snap = small_snapshot(30);
    PortView v;
    // This refusal comes with the view, the other from the snapshot, where it is stored by side.
    // Each has the tick at which it happened.
    v.last_refusal = std::pair<uint64_t, std::string>{20, "НЕТ СВОЕГО ЗДАНИЯ В 30 М"};
    EXPECT_EQ(build_port_state(snap, v).deny->second, "НЕТ СВОЕГО ЗДАНИЯ В 30 М");
    // At equal ticks, 20 and 20, the snapshot's refusal wins.
    snap.placement_refusals[0] = PlacementRefusal{20, "ЗАНЯТО"};
    EXPECT_EQ(build_port_state(snap, v).deny->second, "ЗАНЯТО");
    // One tick older, it loses to the view's refusal at 20.
    snap.placement_refusals[0]->tick = 19;
    EXPECT_EQ(build_port_state(snap, v).deny->second, "НЕТ СВОЕГО ЗДАНИЯ В 30 М");
    // With neither refusal present the state has no deny at all, rather than an empty text.
    EXPECT_FALSE(build_port_state(small_snapshot(1), PortView{}).deny);
}

TEST(TranslatePortCommands, AJoinersPortActsForItsMatchSide) {
    WorldSnapshot snap = small_snapshot(30);
    // Translation needs no open connection, so the slot can go without a port.
    PortSlot slot{nullptr, 0, {}};
    PortGame game;
    game.snapshot = &snap;
    // In a network match this side replaces the slot's own side 0 in the commands and the state.
    game.match_side = 1;
    const auto out = translate_port_commands(
        slot,
        {cmd::Select{{0, 1, 2}, false}, cmd::Move{}, cmd::QueueTessarin{}, cmd::HopperBoard{0, 5, {}},
         cmd::FactionStance{0, true}, cmd::UiPress{UiButton{UiButtonKind::OrderTessarin}}},
        game, 0);
    // Six commands go in and six come out, but not one for one. The select is absorbed and
    // supplies the move, which becomes the MatchOrder, while boarding comes out as two records: a
    // Select that sets the units, then the HopperBoard itself.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(std::get<cmd::MatchOrder>(out[0].command).faction, 1);
    EXPECT_EQ(std::get<cmd::QueueTessarin>(out[1].command).faction, 1);
    // Unit 0 was selected too but belongs to side 0, so it is left out before boarding.
    EXPECT_EQ(std::get<cmd::Select>(out[2].command).ids, (std::vector<uint32_t>{1, 2}));  // only side 1's
    EXPECT_EQ(std::get<cmd::HopperBoard>(out[3].command).faction, 1);
    // The origin follows the slot's side, 0 + 1, even though the commands act for side 1.
    EXPECT_EQ(out[0].origin, CommandOrigin::remote(1));
    // The state is built for the same acting side as the commands, so the module sees the side it
    // steers.
    auto s = build_port_state(snap, PortView{acting_side(slot, game), true});
    EXPECT_EQ(s.my_faction, 1);
    EXPECT_EQ(s.resources[1], 77.0f);
}

// A side-1 port in a local game: its presses pass unchanged, like any port's; a stance for a
// side that another port plays does not.
TEST(TranslatePortCommands, ASideOnePortPressesButtonsButCannotSteerAPortPlayedSide) {
    log::Capture cap;
    PortSlot slot{nullptr, 1, {}};
    PortGame game;
    // The last argument tells which sides other ports play: 1 marks side 0, and 0 means none. The
    // stance for side 0 is therefore dropped with a log line, while the press and the stance for
    // the port's own side pass in order.
    const auto out = translate_port_commands(
        slot, {cmd::FactionStance{0, false}, cmd::UiPress{UiButton{UiButtonKind::OrderTessarin}}, cmd::FactionStance{1, false}},
        game, /*side 0 played by another port*/ 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::get<cmd::UiPress>(out[0].command).id, UiButton{UiButtonKind::OrderTessarin});
    EXPECT_EQ(out[0].origin, CommandOrigin::remote(2));
    EXPECT_EQ(std::get<cmd::FactionStance>(out[1].command).faction, 1);
    EXPECT_TRUE(cap.contains("stance"));
    // Without another commander on side 0 the stance passes.
    EXPECT_EQ(translate_port_commands(slot, {cmd::FactionStance{0, false}}, game, 0).size(), 1u);
}

// A side is a module's while one is connected on its port, in a local game only.
TEST(CommandPort, ASideIsPlayedByAModuleWhileOneIsConnected) {
    auto side1 = CommandPort::listen("127.0.0.1:0");
    ASSERT_TRUE(side1);
    std::vector<PortSlot> slots;
    // A slot without a port counts as not played and must not be dereferenced.
    slots.push_back({nullptr, 0, {}});  // a side-0 slot without a port
    slots.push_back({std::move(*side1), 1, {}});
    using Sides = std::array<bool, 2>;
    EXPECT_EQ(sides_played_by_modules(slots, false), (Sides{false, false}));
    {
        Module m(slots[1].port->port());
        // connect() can return before the port has accepted the connection, so the change is
        // waited for.
        EXPECT_TRUE(eventually([&] { return sides_played_by_modules(slots, false) == Sides{false, true}; }));
        // The module is still connected here; the network flag alone turns both sides off.
        EXPECT_EQ(sides_played_by_modules(slots, true), (Sides{false, false}));  // a network match
    }
    EXPECT_TRUE(eventually([&] {
        slots[1].port->send_state(empty_state(1));  // the port notices the close at its next write
        return sides_played_by_modules(slots, false) == Sides{false, false};
    }));
}

TEST(CommandPort, ClosingWithASilentModuleJoinsTheThread) {
    auto port = CommandPort::listen("127.0.0.1:0");
    ASSERT_TRUE(port);
    Module m((*port)->port());
    (*port)->send_state(empty_state(0));
    // Taking the state first leaves the port waiting for an answer, the situation in which closing
    // has to work.
    EXPECT_FALSE(m.read_line().empty());
    port->reset();  // the module never answers: the blocked read is woken and joined
    EXPECT_EQ(m.read_line(), "");
}

TEST(CommandPort, AModuleClosingMidWriteLeavesThePortServing) {
    auto port = CommandPort::listen("127.0.0.1:0");
    ASSERT_TRUE(port);
    ConnectorState big;
    // The state is made large so that it doesn't go out in one piece to a module that isn't
    // reading.
    for (uint32_t i = 0; i < 20000; ++i) big.units.push_back({DVec3{0.0, 0.0, 1.0}, i, 0, 0});
    {
        Module gone((*port)->port());
        (*port)->send_state(big);
        // Gives the port time to start the write before the module leaves.
        std::this_thread::sleep_for(20ms);
    }  // closed with the state half written
    ASSERT_TRUE(eventually([&] {
        (*port)->send_state(big);
        return true;
    }));
    Module next((*port)->port());
    // A complete line of any content is enough, even the large state left over from before: it
    // proves that the port accepted the next module and still writes.
    ASSERT_TRUE(eventually([&] {
        (*port)->send_state(empty_state(0));
        return !next.read_line().empty();
    }));
}

TEST(OpenPorts, PortZeroLogsTheBoundPortAndABadValueIsLeftOut) {
    log::Capture cap;
    // The two values are for side 0 and side 1. A bad one leaves out its own side and doesn't stop
    // the other.
    auto slots = open_ports(std::string("0"), std::string("x"));
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].side, 0);
    // Port 0 lets the system choose, so the log has to name the port really bound, or nobody could
    // tell where to connect.
    EXPECT_TRUE(cap.contains(fmt::format("CONNECT/1: порт 0 стороны 0 — взят свободный порт {}", slots[0].port->port())));
    // Values that are not set open no ports.
    EXPECT_TRUE(open_ports(std::nullopt, std::nullopt).empty());
}

// The listen lines go to the program's own target: an info line per listening port with the
// address as the variable made it, a warning per port that cannot listen.
TEST(OpenPorts, ListenLinesNameSideAndAddress) {
    log::Capture cap;
    // Keeps a port occupied while open_ports runs, so that listening on the same one fails.
    auto taken = CommandPort::listen("127.0.0.1:0");
    ASSERT_TRUE(taken);
    const std::string busy = std::to_string((*taken)->port());
    auto slots = open_ports(std::string("0"), busy);
    ASSERT_EQ(slots.size(), 1u);
    auto more = open_ports(std::string("x"), std::string("0"));
    ASSERT_EQ(more.size(), 1u);
    // The single slot sits at position 0 but is for side 1. The side must be read from the slot
    // and not from its position.
    EXPECT_EQ(more[0].side, 1);
    const auto lines = cap.lines();
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("INFO vesk: CONNECT/1: слушаю командира стороны 0 на 127.0.0.1:0"));
    EXPECT_TRUE(has("INFO vesk: CONNECT/1: слушаю командира стороны 1 на 127.0.0.1:0"));
    bool busy_warned = false, bad_warned = false;
    for (const auto& l : lines) {
        // The reason after the address comes from the failure itself and can vary between systems,
        // so the comparison stops before it.
        busy_warned |= l.starts_with("WARNING vesk: CONNECT/1: не удалось слушать 127.0.0.1:" + busy + ": ");
        bad_warned |= l.starts_with("WARNING vesk: CONNECT/1: не удалось слушать 127.0.0.1:x: ");
    }
    EXPECT_TRUE(busy_warned);
    EXPECT_TRUE(bad_warned);
}

TEST(CommandPort, ListenRefusesBadAddresses) {
    EXPECT_FALSE(CommandPort::listen("127.0.0.1:x"));
    // Port numbers end at 65535.
    EXPECT_FALSE(CommandPort::listen("127.0.0.1:70000"));
    auto a = CommandPort::listen("127.0.0.1:0");
    ASSERT_TRUE(a);
    // The first port is still open at this point, so a second listener on its address must be
    // refused.
    EXPECT_FALSE(CommandPort::listen("127.0.0.1:" + std::to_string((*a)->port())));
}

}  // namespace
}  // namespace vesk::connector
