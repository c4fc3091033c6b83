/*
 * Carries a player from a connect attempt to the start of a match, one step per menu frame. Each
 * step polls the connect job, checks the link, sends the keep-alive when due, then works through
 * the drained server lines. A Start line hands the session to join_match; from then on `s.match`
 * keeps this step away from the inbox.
 */
#include "net_match/lobby.h"

#include <fmt/format.h>

#include "core/log.h"

namespace vesk::net_match {
namespace {

log::Target& lobby_logger() { return log::target("vesk::net_match"); }

// The seed doubles as the match's game number. The match record is set up before the world starts,
// and READY goes out only after start_world has returned, so the server does not hear it early.
void start_match(NetSession& s, Lobby& l, const LobbyHooks& hooks, const line::Start& st, Clock::time_point now) {
    lobby_logger().info("СЕТЕВОЙ МАТЧ: старт (seed {}, сторона {})", st.seed, st.side);
    join_match(s, st.seed, st.side, now);
    l.open = false;
    l.hosting = false;
    if (hooks.start_world) hooks.start_world(st.seed, st.side);
    if (s.connection) (void)s.connection->send_line("READY");
    l.match_started_at = now;
    l.status = "ЖДЁМ ЗАГРУЗКУ СОПЕРНИКА…";
}

}  // namespace

bool lobby_ping_due(const Lobby& l, Clock::time_point now) { return !l.ping_at || now - *l.ping_at >= LOBBY_PING_INTERVAL; }

void lobby_connect(NetSession& s, Lobby& l) {
    l.connect = std::make_unique<ConnectJob>(s.server, s.name, s.resolver);
}

bool lobby_step(NetSession& s, Lobby& l, const LobbyHooks& hooks, Clock::time_point now) {
    if (l.connect) {
        // The outer optional is empty while the attempt is still running; the inner result holds
        // either the connection or the error.
        if (auto r = l.connect->poll()) {
            l.connect.reset();
            if (*r) {
                s.connection = std::move(**r);
                (void)s.connection->send_line("LIST");
                l.status = "ПОДКЛЮЧЕНО";
            } else {
                lobby_logger().warn("Сетевая игра: подключение не удалось: {}", r->error().to_string());
                l.status = "СЕРВЕР НЕДОСТУПЕН";
            }
        }
    }
    // Draining during a match would take lines meant for the match step.
    if (s.match || !s.connection) return false;
    if (const auto loss = send_full_loss(*s.connection, now)) {
        l.status = fmt::format("СОЕДИНЕНИЕ ПОТЕРЯНО: {}", *loss);
        s.connection.reset();
        l.hosting = false;
        return false;
    }
    if (lobby_ping_due(l, now)) {
        l.ping_at = now;
        (void)s.connection->send_line("PING 0");
    }
    auto lines = s.connection->drain();
    for (size_t i = 0; i < lines.size(); ++i) {
        auto& line = lines[i];
        if (std::holds_alternative<line::Hosted>(line)) {
            l.hosting = true;
            l.status = "ИГРА СОЗДАНА: ЖДЁМ СОПЕРНИКА";
        } else if (auto* g = std::get_if<line::Games>(&line)) {
            l.games = std::move(g->games);
            // While hosting, the list is still updated but the waiting message stays on screen.
            if (!l.hosting)
                l.status = l.games.empty() ? "НА СЕРВЕРЕ ПОКА НИКТО НЕ ЖДЁТ" : fmt::format("ОТКРЫТЫХ ИГР: {}", l.games.size());
        } else if (auto* st = std::get_if<line::Start>(&line)) {
            if (hooks.world_loaded && hooks.world_loaded()) {
                // The match is refused by giving up the whole connection; lines drained after this
                // Start go with it.
                s.connection.reset();
                l.hosting = false;
                l.status = "МИР УЖЕ ЗАГРУЖЕН: ВЫЙДИ В ГЛАВНОЕ МЕНЮ И ЗАЙДИ В СЕТЕВУЮ";
                return false;
            }
            start_match(s, l, hooks, *st, now);
            // The match step owns what came after START.
            std::vector<ServerLine> rest(std::make_move_iterator(lines.begin() + static_cast<ptrdiff_t>(i) + 1),
                                         std::make_move_iterator(lines.end()));
            // The drain took everything at once, so later lines must go back: with Start at index
            // 2 of five, 3 and 4 return. They go to the front because newer lines may have arrived
            // while the world was starting.
            if (s.connection) s.connection->inbox()->requeue_front(std::move(rest));
            return true;
        } else if (auto* e = std::get_if<line::Err>(&line)) {
            l.status = fmt::format("ОШИБКА: {}", e->text);
        } else if (auto* d = std::get_if<line::Disconnected>(&line)) {
            l.status = fmt::format("СОЕДИНЕНИЕ ПОТЕРЯНО: {}", d->reason);
            s.connection.reset();
            l.hosting = false;
            return false;
        }
    }
    return false;
}

}  // namespace vesk::net_match
