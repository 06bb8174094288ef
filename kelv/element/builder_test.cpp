// Conditional appends reassign an element from its own builder chain; every builder type
// must come out of `x = std::move(x).builder(...)` with everything it held before.
#include <gtest/gtest.h>

#include "kelv/element/media.h"
#include "kelv/element/overlay.h"
#include "kelv/element/text_input.h"
#include "kelv/element/virtual_list.h"

namespace kelv {
namespace {

TEST(BuilderTest, ReassigningAnElementFromItsOwnChainKeepsItsContents) {
    Div d = div().id("box").bg(rgb(0x102030));
    d = std::move(d).child(text("a"));
    d = std::move(d).child(text("b")).w(10);
    d = std::move(d).when(true, [](Div&& x) { return std::move(x).child(text("c")); });
    d = std::move(d).when(false, [](Div&& x) { return std::move(x).child(text("never")); });
    std::vector<AnyElement> more;
    more.push_back(text("d"));
    d = std::move(d).children_from(std::move(more));
    ASSERT_EQ(d.children.size(), 4u);
    EXPECT_EQ(static_cast<TextElement&>(*d.children[2]).text, "c");
    EXPECT_EQ(d.element_id->text(), "box");
    EXPECT_TRUE(d.style.background.has_value());
    EXPECT_EQ(d.style.width, Length::px(10));

    TextElement t = text("name");
    t = std::move(t).truncate().id("label");
    EXPECT_EQ(t.text, "name");
    EXPECT_EQ(t.style.text.overflow, TextOverflow::ellipsis);

    Svg s = svg("icons/folder.svg");
    s = std::move(s).size(16).on_click([](const ClickEvent&, Window&, App&) {});
    EXPECT_EQ(s.source, "icons/folder.svg");
    EXPECT_EQ(s.interactivity->click.size(), 1u);

    auto pixels = std::make_shared<const ImageData>(ImageData{1, 1, PixelFormat::rgba, {0, 0, 0, 255}});
    Img i = img(pixels);
    i = std::move(i).object_fit(ObjectFit::cover).size(8);
    EXPECT_EQ(i.image, pixels);
    EXPECT_EQ(i.fit, ObjectFit::cover);

    Canvas c = canvas([](Bounds, CanvasPainter&) {});
    c = std::move(c).size(4);
    EXPECT_TRUE(c.painter);

    TextInputHandle handle;
    handle.set_text("report.txt");
    TextInput in = text_input(handle);
    in = std::move(in).placeholder("File name").px(4);
    EXPECT_EQ(in.state, handle.state());
    EXPECT_EQ(in.placeholder_text, "File name");
    EXPECT_EQ(in.accessibility->label, "File name") << "what the field asks for names it";
    in = std::move(in).placeholder("New name");
    EXPECT_EQ(in.accessibility->label, "New name") << "the name follows a new placeholder";
    EXPECT_EQ(std::move(text_input(handle)).aria_label("Rename to").placeholder("File name").accessibility->label, "Rename to")
        << "a name of its own wins";
    EXPECT_TRUE(in.interactivity->focus.has_value());

    VirtualList l = virtual_list("rows", 10, [](const ItemPlace&, Window&, App&) { return AnyElement{}; });
    l = std::move(l).item_height(20).flex_1();
    EXPECT_EQ(l.item_count, 10u);
    EXPECT_TRUE(l.build_item);
    EXPECT_EQ(l.element_id->text(), "rows");

    Deferred f = deferred(text("menu"));
    f = std::move(f).with_priority(2);
    EXPECT_EQ(f.children.size(), 1u);
    EXPECT_EQ(f.priority, 2);

    Anchored a = anchored().child(text("x"));
    a = std::move(a).at({5, 6}).child(text("y"));
    EXPECT_EQ(a.children.size(), 2u);
    EXPECT_EQ(a.position, (Point{5, 6}));
}

}  // namespace
}  // namespace kelv
