// A realistic list view written the way a view is meant to be written: 10,000 rows listed in
// the background, icon, name, size and date columns, click, ctrl and shift selection, arrow
// keys bound as actions, a context menu, and inline rename. Every listener reaches the view
// through its context or a weak handle (no raw `this`), conditional children are appended by
// reassignment, and keys typed into a rename field that scrolled away still arrive.
#include <gtest/gtest.h>

#include <set>

#include "kelv/element/media.h"
#include "kelv/element/overlay.h"
#include "kelv/element/text_input.h"
#include "kelv/element/virtual_list.h"
#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

struct SelectNext : ActionBase<SelectNext> {
    static constexpr std::string_view action_name = "list::SelectNext";
};
struct ExtendNext : ActionBase<ExtendNext> {
    static constexpr std::string_view action_name = "list::ExtendNext";
};
struct StartRename : ActionBase<StartRename> {
    static constexpr std::string_view action_name = "list::StartRename";
};

struct Item {
    std::string name;
    uint64_t size = 0;
    std::string date;
};

class ItemList {
public:
    std::vector<Item> items;
    std::set<size_t> selected;
    size_t cursor = 0, anchor = 0;
    std::optional<size_t> renaming;
    std::optional<std::pair<size_t, Point>> menu;
    TextInputHandle rename_input;
    VirtualListHandle list;
    FocusHandle focus;
    Task<void> listing;

    void start_listing(Context<ItemList>& cx) {
        listing = cx.spawn([weak = cx.weak_entity()](AsyncApp& app) -> Task<void> {
            auto items = co_await app.background().spawn([] {
                std::vector<Item> out;
                for (size_t i = 0; i < 10'000; ++i)
                    out.push_back({"file " + std::to_string(i) + ".txt", i * 1024, "2024-05-0" + std::to_string(i % 9 + 1)});
                return out;
            });
            weak.update(app, [&](ItemList& self, Context<ItemList>& cx) {
                self.items = std::move(items);
                cx.notify();
            });
        });
    }

    AnyElement render(Window&, Context<ItemList>& cx) {
        auto root = div()
                        .size_full()
                        .flex_col()
                        .text_size(13)
                        .key_context("ItemList")
                        .track_focus(focus)
                        .on_action<SelectNext>(cx.listener(&ItemList::select_next))
                        .on_action<ExtendNext>(cx.listener(&ItemList::extend_next))
                        .on_action<StartRename>(cx.listener(&ItemList::start_rename))
                        .child(div().h(24).flex_row().child(text("Name").flex_1()).child(text("Size").w(80)).child(text("Date").w(100)))
                        .child(virtual_list(cx, "items", items.size(), &ItemList::row).item_height(22).track(list).flex_1());
        if (menu) root = std::move(root).child(context_menu(cx));
        return root;
    }

    static AnyElement row(ItemList& self, const ItemPlace& at, Window&, Context<ItemList>& cx) {
        size_t i = at.index;
        const Item& item = self.items[i];
        auto row = div()
                       .id(ElementId("row", i))
                       .h(22)
                       .flex_row()
                       .items_center()
                       .gap(6)
                       .bg(self.selected.contains(i) ? rgb(0x3b82f6) : rgb(0xffffff))
                       .on_click(cx.listener<ClickEvent>([i](ItemList& v, const ClickEvent& e, Window& w, Context<ItemList>& cx) {
                           v.click_row(i, e.modifiers(), w, cx);
                       }))
                       .on_mouse_down(MouseButton::right, cx.listener<MouseDownEvent>([i](ItemList& v, const MouseDownEvent& e, Window&,
                                                                                         Context<ItemList>& cx) {
                           v.menu = {{i, e.position}};
                           cx.notify();
                       }))
                       .child(svg("icons/file.svg").size(16));
        if (self.renaming == i) row = std::move(row).child(text_input(self.rename_input).id("rename").flex_1());
        else row = std::move(row).child(text(item.name).flex_1().truncate());
        return std::move(row).child(text(std::to_string(item.size / 1024) + " KB").w(80)).child(text(item.date).w(100));
    }

    AnyElement context_menu(Context<ItemList>& cx) {
        auto [i, at] = *menu;
        return deferred(anchored().at(at).child(
            div().id("menu").occlude().w(120).p(4).bg(rgb(0xffffff)).shadow({BoxShadow{hsla(0, 0, 0, 0.3f), {0, 2}, 8, 0}})
                .child(div().id("menu-rename").h(20).child(text("Rename"))
                           .on_click(cx.listener<ClickEvent>([i](ItemList& v, const ClickEvent&, Window& w, Context<ItemList>& cx) {
                               v.menu.reset();
                               v.select_only(i);
                               v.start_rename(StartRename{}, w, cx);
                           })))));
    }

    void select_only(size_t i) {
        selected = {i};
        cursor = anchor = i;
    }

    void click_row(size_t i, const Modifiers& m, Window&, Context<ItemList>& cx) {
        menu.reset();
        if (m.control) {
            if (!selected.erase(i)) selected.insert(i);
            cursor = anchor = i;
        } else if (m.shift) {
            selected.clear();
            for (size_t k = std::min(anchor, i); k <= std::max(anchor, i); ++k) selected.insert(k);
            cursor = i;
        } else {
            select_only(i);
        }
        cx.notify();
    }

    void select_next(const SelectNext&, Window&, Context<ItemList>& cx) {
        select_only(std::min(cursor + 1, items.size() - 1));
        list.scroll_to_item(cursor);
        cx.notify();
    }

    void extend_next(const ExtendNext&, Window&, Context<ItemList>& cx) {
        cursor = std::min(cursor + 1, items.size() - 1);
        selected.insert(cursor);
        list.scroll_to_item(cursor);
        cx.notify();
    }

    void start_rename(const StartRename&, Window& w, Context<ItemList>& cx) {
        renaming = cursor;
        rename_input.set_text(items[cursor].name);
        rename_input.select_all();
        rename_input.on_submit([weak = cx.weak_entity()](const std::string& name, Window& w, App& app) {
            weak.update(app, [&](ItemList& v, Context<ItemList>& cx) { v.commit_rename(name, w, cx); });
        });
        rename_input.focus_handle().focus(w);
        cx.notify();
    }

    void commit_rename(const std::string& name, Window& w, Context<ItemList>& cx) {
        if (renaming) items[*renaming].name = name;
        renaming.reset();
        focus.focus(w);
        cx.notify();
    }
};

TEST(ItemListViewTest, ListsInTheBackgroundSelectsNavigatesAndRenamesWithoutLosingKeys) {
    TestApp t;
    t.app().register_action<SelectNext>();
    t.app().register_action<ExtendNext>();
    t.app().register_action<StartRename>();
    t.app().bind_keys({KeyBinding::make("down", SelectNext{}, "ItemList"), KeyBinding::make("shift-down", ExtendNext{}, "ItemList"),
                       KeyBinding::make("f2", StartRename{}, "ItemList")});
    auto view = t.app().new_entity<ItemList>([](Context<ItemList>& cx) {
        ItemList v;
        v.start_listing(cx);
        return v;
    });
    auto w = t.open_view({500, 300}, view);
    const ItemList& v = view.read(t.app());
    ASSERT_EQ(v.items.size(), 10'000u) << "the background listing reached the view";
    ASSERT_TRUE(t.bounds_of(w, "row:0").has_value());

    // Click, ctrl-click, shift-click.
    t.click_id(w, "row:2");
    t.click(w, t.bounds_of(w, "row:4")->center(), Modifiers{.control = true});
    EXPECT_EQ(v.selected, (std::set<size_t>{2, 4}));
    t.click(w, t.bounds_of(w, "row:6")->center(), Modifiers{.shift = true});
    EXPECT_EQ(v.selected, (std::set<size_t>{4, 5, 6}));

    // Keys are actions of the list's key context.
    t.key(w, "down");
    EXPECT_EQ(v.selected, (std::set<size_t>{7}));
    t.key(w, "shift-down");
    EXPECT_EQ(v.selected, (std::set<size_t>{7, 8}));

    // The context menu starts an inline rename.
    auto row8 = *t.bounds_of(w, "row:8");
    t.mouse_down(w, row8.center(), MouseButton::right);
    t.mouse_up(w, row8.center(), MouseButton::right);
    ASSERT_TRUE(t.bounds_of(w, "menu").has_value());
    t.click_id(w, "menu-rename");
    EXPECT_FALSE(t.bounds_of(w, "menu").has_value());
    ASSERT_TRUE(t.bounds_of(w, "rename").has_value());
    t.type_text(w, "notes.md");
    t.key(w, "enter");
    EXPECT_EQ(v.items[8].name, "notes.md");
    EXPECT_FALSE(v.renaming.has_value());

    // A rename field keeps its keys while the list scrolls it out of view.
    t.key(w, "f2");
    ASSERT_EQ(v.renaming, std::optional<size_t>(8));
    t.type_text(w, "draft");
    t.scroll(w, {200, 150}, ScrollDelta::pixels(0, -22 * 3000));
    EXPECT_GT(v.list.visible_items().first, 2000u);
    t.type_text(w, " v2");
    t.key(w, "enter");
    EXPECT_EQ(v.items[8].name, "draft v2");
    t.key(w, "down");
    EXPECT_EQ(v.selected, (std::set<size_t>{9})) << "focus went back to the list";
}

}  // namespace
}  // namespace kelv
