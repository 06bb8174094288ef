// The semantic search models in the real program on a private X server,
// fetched from a loopback server: the Content Index Settings card downloads
// them and then says they are installed; choosing content search offers
// them, the offer follows the download, and the card cancels it (a server
// that stops answering keeps that download running).
#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "testing/scripted_explorer.h"
#include "testing/served_models.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;
using Fault = vorna::testing::LoopbackHttpsServer::Fault;

class SemanticCardOnX11 : public ScriptedExplorer {
protected:
    std::string window;

    RunningChild open_program(const vorna::testing::ServedModels& served) {
        RunningChild program = launch({start.string()}, served.environment());
        const std::optional<std::uint32_t> found = window_of(program.pid());
        EXPECT_TRUE(found) << output();
        if (found) window = std::to_string(*found);
        return program;
    }
    void open_settings() {
        click_node(window, [](const DumpNode& n) { return n.element_id == "search:scope"; });
        click_node(window, [](const DumpNode& n) { return n.role == "menuitem" && n.label == "Content Index Settings"; });
        ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "index:meaning"; })) << output();
    }
    // The panel may still be settling from a scroll: clicked where two dumps agree.
    void click(std::string_view id) {
        click_settled_node(window, [&](const DumpNode& n) { return n.element_id == id; });
    }
    // The card's status line once it reads as wanted, with the buttons present
    // and absent as given; the dump as it is each time, never a wait on a node.
    bool card_reads(std::string_view part, std::optional<std::string_view> button) {
        return eventually([&] {
            const std::vector<DumpNode> nodes = newest_window_nodes();
            const bool line = std::ranges::any_of(nodes, [&](const DumpNode& n) {
                return n.element_id == "index:model-status" && n.label.find(part) != std::string::npos;
            });
            const auto has = [&](std::string_view id) {
                return std::ranges::any_of(nodes, [&](const DumpNode& n) { return n.element_id == id; });
            };
            const bool buttons = button ? has(*button) : !has("index:model-download") && !has("index:model-cancel");
            return line && buttons;
        });
    }
    std::string card_line() {
        for (const DumpNode& n : newest_window_nodes())
            if (n.element_id == "index:model-status") return n.label;
        return "<no card>";
    }
    void shot(const std::string& name) { screenshot(static_cast<std::uint32_t>(std::stoul(window)), name); }
};

TEST_F(SemanticCardOnX11, TheCardDownloadsTheModelsAndThenShowsThemInstalled) {
    const vorna::testing::ServedModels served;
    RunningChild program = open_program(served);
    open_settings();
    ASSERT_TRUE(card_reads("Model download required", "index:model-download")) << card_line() << output();
    // The engines run on the processor here, which the card says once it has asked.
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.element_id == "index:gpu-note" &&
               n.label == "Indexing takes a long time because there is no dedicated graphics card.";
    })) << output();
    shot("semantic-card-missing.png");
    click("index:model-download");
    ASSERT_TRUE(card_reads("Installed", std::nullopt)) << card_line() << output();
    shot("semantic-card-installed.png");

    const fs::path models = temp / "data/explorer/content-search";
    for (std::size_t i = 0; i < served.names.size(); ++i) {
        EXPECT_EQ(core::sha256_hex(read_text(models / served.names[i])), core::sha256_hex(served.bytes[i]))
            << served.names[i];
    }
}

TEST_F(SemanticCardOnX11, ContentSearchOffersTheModelsAndTheCardCancelsTheirDownload) {
    const vorna::testing::ServedModels served(Fault::silence);
    RunningChild program = open_program(served);
    click("search:scope");
    click("dropdown:scope:content");
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "semantic-prompt:install"; })) << output();
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "semantic-prompt:close"; }));
    shot("semantic-offer.png");
    click("semantic-prompt:install");
    // The offer grows by its progress lines, which may come a frame after
    // Install has gone: Close is clicked once they are there.
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = newest_window_nodes();
        return std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id == "semantic-prompt:install"; }) &&
               std::ranges::any_of(nodes, [](const DumpNode& n) { return n.element_id == "semantic-prompt:close"; }) &&
               std::ranges::any_of(nodes, [](const DumpNode& n) {
                   return n.element_id.starts_with("semantic-prompt:line:") && n.label.find("Downloading") != std::string::npos;
               });
    })) << "while the download runs only Close is left\n" << output();
    shot("semantic-offer-downloading.png");
    close_download_offer(window);

    open_settings();
    ASSERT_TRUE(card_reads("Downloading", "index:model-cancel")) << card_line() << output();
    click("index:model-cancel");
    ASSERT_TRUE(card_reads("", "index:model-download")) << card_line() << output();
    const std::optional<DumpNode> retry = find_node([](const DumpNode& n) { return n.element_id == "index:model-download"; });
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->label, "Try Again");
    shot("semantic-card-cancelled.png");
}

} // namespace
} // namespace vorna::ui::e2e
