#include "core/transfer/recovery_record.h"

#include <gtest/gtest.h>

namespace vorna::core::transfer_recovery {
namespace {

Record valid_record() {
    Record r;
    r.id = "0123456789abcdef0123456789ABCDEF";
    r.source = "/home/u/a.txt";
    r.folder = "/home/u/dest";
    r.stage_name = ".vorna-work-" + r.id;
    r.target_name = "a.txt";
    return r;
}

TEST(RecoveryRecord, WritesCompactMembersInOrderWithNullsAndOmissions) {
    Record r = valid_record();
    r.id = "ab";
    r.stage_name = ".vorna-work-ab";
    r.run = "ff";
    EXPECT_EQ(*record_text(r),
              R"({"version":1,"id":"ab","source":"/home/u/a.txt","folder":"/home/u/dest","stage_name":".vorna-work-ab",)"
              R"("target_name":"a.txt","moving":false,"payload":null,"abandoned":false,"run":"ff","stage_id":null,)"
              R"("access":false,"objects":false})");

    r.payload = "File:1:2:3";
    r.stage_id = "5:6";
    r.moving = r.access = r.objects = true;
    r.source_item = SourceItem{"File:1:2:3", std::nullopt};
    const std::string text = *record_text(r);
    EXPECT_NE(text.find(R"("stage_id":"5:6","access":true,"source_item":{"identity":"File:1:2:3","object":null},)"
                        R"("objects":true})"),
              std::string::npos)
        << text;
    EXPECT_EQ(*parse_record(text), r);
}

TEST(RecoveryRecord, ReadsDefaultsArraysAndRejectsMalformedRecords) {
    const std::string head = R"("version":1,"id":"ab","source":"/s","folder":"/f","stage_name":".vorna-work-ab",)"
                             R"("target_name":"t","moving":true)";
    auto minimal = parse_record("{" + head + R"(,"abandoned":false,"extra":[1]} )");
    ASSERT_TRUE(minimal) << minimal.error().text();
    EXPECT_EQ(minimal->run, "");
    EXPECT_FALSE(minimal->access || minimal->objects || minimal->payload || minimal->stage_id || minimal->source_item);
    EXPECT_TRUE(minimal->is_valid());

    const std::string nine = R"([1,"ab","/s","/f",".vorna-work-ab","t",true,null,false])";
    auto array = parse_record(nine);
    ASSERT_TRUE(array) << array.error().text();
    EXPECT_EQ(array->target_name, "t");
    auto source_item = parse_record(R"([1,"ab","/s","/f",".vorna-work-ab","t",true,"p",false,"",null,true,["i","o"]])");
    ASSERT_TRUE(source_item) << source_item.error().text();
    EXPECT_EQ(source_item->source_item, (SourceItem{"i", "o"}));

    struct Case {
        std::string text;
        std::string message; // the start of the error
    };
    const Case bad[] = {
        {"{" + head + "}", "missing field `abandoned`"},
        {R"([1,"ab","/s","/f",".vorna-work-ab","t",true,null])", "invalid length 8, expected struct Record with 16 elements"},
        {"{" + head + R"(,"abandoned":false,"moving":false})", "duplicate field `moving`"},
        {"{" + head + R"(,"abandoned":false} x)", ""},
        {"{" + head + R"(,"abandoned":false,"version":-1})", ""},
        {"{" + head + R"(,"abandoned":false,"source_item":[]})", "invalid length 0, expected struct SourceItem with 2 elements"},
    };
    for (const Case& c : bad) {
        auto parsed = parse_record(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_TRUE(parsed.error().message.starts_with(c.message)) << parsed.error().message;
    }
}

TEST(RecoveryRecord, TrustsOnlyAbsolutePathsPlainNamesAndMatchingHexIds) {
    EXPECT_TRUE(valid_record().is_valid());
    struct Case {
        const char* what;
        void (*change)(Record&);
    };
    const Case untrusted[] = {
        {"version 2", [](Record& r) { r.version = 2; }},
        {"relative source", [](Record& r) { r.source = "a.txt"; }},
        {"empty folder", [](Record& r) { r.folder = ""; }},
        {"target with slash", [](Record& r) { r.target_name = "a/b"; }},
        {"target ..", [](Record& r) { r.target_name = ".."; }},
        {"empty target", [](Record& r) { r.target_name = ""; }},
        {"target with backslash", [](Record& r) { r.target_name = "a\\b"; }},
        {"id with x", [](Record& r) { r.id = "12x4"; r.stage_name = ".vorna-work-12x4"; }},
        {"empty id", [](Record& r) { r.id = ""; r.stage_name = ".vorna-work-"; }},
        {"stage of another id", [](Record& r) { r.stage_name = ".vorna-work-abc"; }},
        {"stage of another form", [](Record& r) { r.stage_name = "work-" + r.id; }},
        {"run with a letter", [](Record& r) { r.run = "abg"; }},
        {"run not ASCII", [](Record& r) { r.run = "\xc3\xa9"; }},
    };
    for (const Case& c : untrusted) {
        Record r = valid_record();
        c.change(r);
        EXPECT_FALSE(r.is_valid()) << c.what;
    }
    Record with_run = valid_record();
    with_run.run = "00FFaa";
    EXPECT_TRUE(with_run.is_valid());
}

} // namespace
} // namespace vorna::core::transfer_recovery
