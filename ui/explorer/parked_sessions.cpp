#include "ui/explorer/parked_sessions.h"

#include "kelv/app/app.h"

namespace vorna::ui {

void Parked::push(kelv::App& app, ParkedSession session) {
    if (!app.has_global<Parked>()) app.set_global(Parked{});
    app.global<Parked>().sessions.push_back(std::move(session));
}

std::optional<ParkedSession> Parked::take_first(kelv::App& app) {
    Parked* parked = app.try_global<Parked>();
    if (parked == nullptr || parked->sessions.empty()) return std::nullopt;
    ParkedSession first = std::move(parked->sessions.front());
    parked->sessions.erase(parked->sessions.begin());
    return first;
}

bool Parked::has_sessions(kelv::App& app) {
    Parked* parked = app.try_global<Parked>();
    return parked != nullptr && !parked->sessions.empty();
}

void Parked::clear(kelv::App& app) {
    if (Parked* parked = app.try_global<Parked>()) parked->sessions.clear();
}

} // namespace vorna::ui
