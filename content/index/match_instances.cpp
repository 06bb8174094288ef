#include "content/index/match_instances.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vorna::content {

namespace {

// Calls at(offset) for each instance of the phrase in the row, in order.
// The phrase's own position list is walked, without the row's sorted list
// of every instance that xInstCount would build first.
template <class F> int for_each_instance(const Fts5ExtensionApi* api, Fts5Context* fts, int phrase, F at) {
    Fts5PhraseIter iter;
    int column = 0;
    int offset = 0;
    if (const int code = api->xPhraseFirst(fts, phrase, &iter, &column, &offset); code != SQLITE_OK) return code;
    for (; column >= 0; api->xPhraseNext(fts, &iter, &column, &offset))
        at(offset);
    return SQLITE_OK;
}

void match_instances(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
    std::int64_t count = 0;
    for (int phrase = 0; phrase < api->xPhraseCount(fts); ++phrase) {
        if (const int code = for_each_instance(api, fts, phrase, [&](int) { ++count; }); code != SQLITE_OK) {
            sqlite3_result_error_code(context, code);
            return;
        }
    }
    sqlite3_result_int64(context, count);
}

// A query's chain and the lists one row's check uses, kept for the query's
// rows so that each row costs no parse and no allocation.
struct FollowsState {
    std::vector<int> chain;
    // Each link's length in tokens, where the chain names it; else -1 and
    // the phrase's own size counts.
    std::vector<int> sizes;
    // Each phrase's instance offsets in the row, in order.
    std::vector<std::vector<int>> offsets;
    // Whether the chain names the phrase.
    std::vector<char> chained;
    std::vector<int> reachable;
    std::vector<int> next;
};

// The phrase numbers of a chain, each optionally followed by "/" and its
// length in tokens; false when it is not a list of numbers below `phrases`
// with positive lengths.
bool parse_chain(std::string_view text, int phrases, std::vector<int>& chain, std::vector<int>& sizes) {
    chain.clear();
    sizes.clear();
    const auto number = [&](std::size_t& at, int& value) {
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        at = static_cast<std::size_t>(end - text.data());
        return error == std::errc();
    };
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        int phrase = 0;
        if (!number(at, phrase) || phrase < 0 || phrase >= phrases) return false;
        int size = -1;
        if (at < text.size() && text[at] == '/') {
            ++at;
            if (!number(at, size) || size < 1) return false;
        }
        chain.push_back(phrase);
        sizes.push_back(size);
    }
    return !chain.empty();
}

FollowsState* follows_state(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_value* chain_value) {
    if (auto* state = static_cast<FollowsState*>(api->xGetAuxdata(fts, 0))) return state;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(chain_value));
    if (text == nullptr) return nullptr;
    auto state = std::make_unique<FollowsState>();
    const int phrases = api->xPhraseCount(fts);
    if (!parse_chain(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(chain_value))), phrases,
                     state->chain, state->sizes)) {
        return nullptr;
    }
    state->offsets.resize(static_cast<std::size_t>(phrases));
    state->chained.assign(static_cast<std::size_t>(phrases), 0);
    for (const int phrase : state->chain)
        state->chained[static_cast<std::size_t>(phrase)] = 1;
    FollowsState* kept = state.get();
    if (api->xSetAuxdata(fts, state.release(), [](void* data) { delete static_cast<FollowsState*>(data); }) !=
        SQLITE_OK) {
        return nullptr;
    }
    return kept;
}

// Whether the chain's instances follow one another, from the offsets of
// its phrases in the row.
bool chain_follows(const Fts5ExtensionApi* api, Fts5Context* fts, FollowsState* state) {
    // Where a chain of the phrases so far ends: the next phrase starts there
    // (words apart) or one token later (words run together).
    std::vector<int>& reachable = state->reachable;
    std::vector<int>& next = state->next;
    reachable.clear();
    for (std::size_t link = 0; link < state->chain.size(); ++link) {
        const int phrase = state->chain[link];
        const int size = state->sizes[link] > 0 ? state->sizes[link] : api->xPhraseSize(fts, phrase);
        next.clear();
        // Both lists ascend, so one walk along them finds every offset that
        // starts where a chain ends or one token later.
        auto end = reachable.begin();
        for (const int offset : state->offsets[static_cast<std::size_t>(phrase)]) {
            while (end != reachable.end() && *end < offset - 1)
                ++end;
            if (link == 0 || (end != reachable.end() && *end <= offset)) next.push_back(offset + size);
        }
        reachable.swap(next);
        if (reachable.empty()) break;
    }
    return !reachable.empty();
}

void match_follows(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
                   sqlite3_value** argv) {
    FollowsState* state = argc == 1 ? follows_state(api, fts, argv[0]) : nullptr;
    if (state == nullptr) {
        sqlite3_result_error(context, "match_follows takes a chain of phrase numbers", -1);
        return;
    }
    for (std::vector<int>& list : state->offsets)
        list.clear();
    // Each list comes in order of the offsets; a phrase named twice is read once.
    for (const int phrase : state->chain) {
        std::vector<int>& list = state->offsets[static_cast<std::size_t>(phrase)];
        if (!list.empty()) continue;
        if (const int code = for_each_instance(api, fts, phrase, [&](int offset) { list.push_back(offset); });
            code != SQLITE_OK) {
            sqlite3_result_error_code(context, code);
            return;
        }
    }
    sqlite3_result_int(context, chain_follows(api, fts, state) ? 1 : 0);
}

// Both answers from one walk of each phrase's positions, where the two
// functions would walk the chain's phrases twice and cost two calls a row.
void match_ranks(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
                 sqlite3_value** argv) {
    FollowsState* state = argc == 1 ? follows_state(api, fts, argv[0]) : nullptr;
    if (state == nullptr) {
        sqlite3_result_error(context, "match_ranks takes a chain of phrase numbers", -1);
        return;
    }
    std::int64_t count = 0;
    for (int phrase = 0; phrase < api->xPhraseCount(fts); ++phrase) {
        std::vector<int>& list = state->offsets[static_cast<std::size_t>(phrase)];
        list.clear();
        const bool kept = state->chained[static_cast<std::size_t>(phrase)] != 0;
        if (const int code = for_each_instance(api, fts, phrase,
                                               [&](int offset) {
                                                   ++count;
                                                   if (kept) list.push_back(offset);
                                               });
            code != SQLITE_OK) {
            sqlite3_result_error_code(context, code);
            return;
        }
    }
    sqlite3_result_int64(context, count * 2 + (chain_follows(api, fts, state) ? 1 : 0));
}

} // namespace

IndexResult<void> register_match_instances(Connection& connection) {
    sqlite3* db = connection.handle();
    sqlite3_stmt* statement = nullptr;
    if (const int code = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr); code != SQLITE_OK) {
        return std::unexpected(connection.error_of(code));
    }
    fts5_api* api = nullptr;
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    const int stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (stepped != SQLITE_ROW || api == nullptr) return std::unexpected(connection.error_of(stepped));
    for (const auto& [name, function] :
         {std::pair{match_instances_function, &match_instances}, std::pair{match_follows_function, &match_follows},
          std::pair{match_ranks_function, &match_ranks}}) {
        if (const int code = api->xCreateFunction(api, name, nullptr, function, nullptr); code != SQLITE_OK) {
            return std::unexpected(connection.error_of(code));
        }
    }
    return {};
}

} // namespace vorna::content
