#include "linux/x11/atoms.h"

#include <cstring>

#include "linux/x11/connection.h"

namespace kelv::linux_platform {

std::expected<X11Atoms::Pending, kelv::Error> X11Atoms::intern(xcb_connection_t* connection) {
    Pending pending{connection, {}};
    pending.cookies.reserve(4);
    for (auto name : x11_atom_names) {
        auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
        if (int code = xcb_connection_has_error(connection); code != 0) {
            // Nothing may stay queued for replies no one will read.
            for (auto sent : pending.cookies) {
                xcb_discard_reply(connection, sent.sequence);
            }
            return std::unexpected(describe_x11_connection_error(code));
        }
        pending.cookies.push_back(cookie);
    }
    return pending;
}

std::expected<X11Atoms, kelv::Error> X11Atoms::collect(Pending pending) {
    std::array<xcb_atom_t, x11_atom_names.size()> values{};
    for (std::size_t i = 0; i < pending.cookies.size(); ++i) {
        auto reply = x11_reply(pending.connection, pending.cookies[i], xcb_intern_atom_reply, "InternAtom failed");
        if (!reply) {
            for (std::size_t rest = i + 1; rest < pending.cookies.size(); ++rest) {
                xcb_discard_reply(pending.connection, pending.cookies[rest].sequence);
            }
            return std::unexpected(reply.error());
        }
        values[i] = (*reply)->atom;
    }
    X11Atoms atoms;
    std::memcpy(&atoms, values.data(), sizeof(atoms));
    return atoms;
}

} // namespace kelv::linux_platform
