#include "core/migration/plist.h"

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::string xml(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n" +
           std::string(body) + "\n</plist>\n";
}

// The same document in the binary form, as an independent writer puts it.
std::string to_binary(const testing::TempFolder& temp, std::string_view document) {
    const auto in = temp.write_file("in.plist", document);
    const auto out = temp / "out.plist";
    auto run = testing::run_child({"plistutil", "-i", in.string(), "-o", out.string(), "-f", "bin"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return testing::read_file(out);
}

// A binary document from its objects: offsets two bytes wide, references one.
std::string bplist(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (std::size_t offset : offsets) {
        out += static_cast<char>(offset >> 8);
        out += static_cast<char>(offset & 0xFF);
    }
    auto be64 = [&](std::uint64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    };
    out += std::string(6, '\0');
    out += '\x02'; // offsets two bytes wide
    out += '\x01'; // references one byte wide
    be64(objects.size());
    be64(top);
    be64(table);
    return out;
}

PlistValue integer(std::int64_t v) { return PlistValue{PlistInteger{static_cast<std::uint64_t>(v), true}}; }

TEST(Plist, ReadsBothFormsToTheSameTree) {
    testing::TempFolder temp;
    const std::string document = xml(R"(<dict>
  <key>flag</key><true/>
  <key>off</key><false/>
  <key>count</key><integer>42</integer>
  <key>negative</key><integer>-7</integer>
  <key>largest</key><integer>9223372036854775807</integer>
  <key>smallest</key><integer>-9223372036854775808</integer>
  <key>above</key><integer>18446744073709551615</integer>
  <key>real</key><real>64.5</real>
  <key>ascii</key><string>plain &amp; &lt;simple&gt;</string>
  <key>wide</key><string>한글 résumé 🎉</string>
  <key>empty</key><string/>
  <key>bytes</key><data>eyJtb2RpZmllcnMiOiAyNTYsICJjb2RlIjogNDl9</data>
  <key>when</key><date>2001-01-02T00:00:10Z</date>
  <key>list</key><array><string>a</string><array><dict><key>deep</key><integer>1</integer></dict></array></array>
  <key>none</key><array/>
  <key>ਕ</key><dict/>
</dict>)");
    auto from_xml = read_plist(document);
    ASSERT_TRUE(from_xml) << from_xml.error();
    auto from_binary = read_plist(to_binary(temp, document));
    ASSERT_TRUE(from_binary) << from_binary.error();
    EXPECT_EQ(*from_xml, *from_binary);
    const PlistValue& top = *from_binary;
    EXPECT_EQ(*top.find("flag"), PlistValue{true});
    EXPECT_EQ(*top.find("count"), integer(42));
    EXPECT_EQ(*top.find("negative"), integer(-7));
    EXPECT_EQ(top.find("smallest")->get<PlistInteger>()->as_signed(), INT64_MIN);
    EXPECT_EQ(*top.find("above"), (PlistValue{PlistInteger{UINT64_MAX, false}}));
    EXPECT_EQ(top.find("above")->get<PlistInteger>()->as_signed(), std::nullopt);
    EXPECT_EQ(*top.find("real"), PlistValue{64.5});
    EXPECT_EQ(*top.find("ascii"), PlistValue{std::string("plain & <simple>")});
    EXPECT_EQ(*top.find("wide"), PlistValue{std::string("한글 résumé 🎉")});
    EXPECT_EQ(top.find("bytes")->get<PlistData>()->bytes, R"({"modifiers": 256, "code": 49})");
    EXPECT_EQ(top.find("when")->get<PlistDate>()->seconds, 86410.0);
    EXPECT_EQ(top.find("list")->get<PlistArray>()->size(), 2u);
    EXPECT_TRUE(top.find("none")->get<PlistArray>()->empty());
    EXPECT_TRUE(top.find("ਕ")->get<PlistDictionary>()->empty());
    EXPECT_EQ(top.find("missing"), nullptr);
    EXPECT_EQ(top.find("count")->find("x"), nullptr);

    // A top level that is not a dictionary reads too; the caller decides.
    auto array = read_plist(to_binary(temp, xml("<array><integer>1</integer></array>")));
    ASSERT_TRUE(array);
    EXPECT_EQ(array->get<PlistArray>()->size(), 1u);
}

TEST(Plist, RefusesMalformedDocuments) {
    std::string nested_xml;
    for (int i = 0; i < 129; ++i) nested_xml += "<array>";
    for (int i = 0; i < 129; ++i) nested_xml += "</array>";
    std::string shallow_xml;
    for (int i = 0; i < 127; ++i) shallow_xml += "<array>";
    for (int i = 0; i < 127; ++i) shallow_xml += "</array>";
    // Object n is an array holding object n + 1; the last one is empty.
    auto chain = [](int arrays) {
        std::vector<std::string> objects;
        for (int i = 0; i + 1 < arrays; ++i) objects.push_back(std::string("\xA1") + static_cast<char>(i + 1));
        objects.push_back("\xA0");
        return bplist(objects);
    };
    std::string outside = bplist({"\x09"});
    outside[10] = '\x70'; // the one offset (after the header and the object) points past the objects

    struct Case {
        std::string_view name;
        std::string bytes;
        std::string_view error; // a part of the error text; empty when it reads
    };
    const Case cases[] = {
        {"a true", bplist({"\x09"}), ""},
        {"short trailer", "bplist00\x09" + std::string(20, '\0'), "too short"},
        {"offset outside the file", outside, "outside the file"},
        {"reference to a missing object", bplist({std::string("\xA1\x05", 2)}), "object 5 of 1"},
        {"reference cycle", bplist({std::string("\xA1\x00", 2)}), "refers to itself"},
        {"longer cycle", bplist({std::string("\xA1\x01", 2), std::string("\xA1\x00", 2)}), "refers to itself"},
        {"shared object, no cycle", bplist({std::string("\xA2\x01\x01", 3), "\x09"}), ""},
        {"string running past the objects", bplist({"\x5F\x10\xFF"}), "outside the file"},
        {"unknown object", bplist({"\x7A"}), "unknown object"},
        {"dictionary key not a string", bplist({std::string("\xD1\x01\x01", 3), "\x09"}), "key is not a string"},
        {"broken surrogate", bplist({std::string("\x61\xD8\x00", 3)}), "surrogate"},
        {"binary 128 deep", chain(128), ""},
        {"binary 130 deep", chain(130), "too deeply"},
        {"xml 127 deep", xml(shallow_xml), ""},
        {"xml 129 deep", xml(nested_xml), "too deeply"},
        {"over 16 MiB", xml("<string>" + std::string(max_plist_size, 'a') + "</string>"), "16 MiB"},
        {"unknown version", "bplist15" + std::string(40, '\0'), "unknown version"},
        {"not a property list", "{\"a\": 1}", "property list"},
        {"empty", "", "property list"},
        {"unclosed", xml("<dict><key>a</key>"), "property list"},
        {"key without value", xml("<dict><key>a</key></dict>"), "property list"},
        {"bad integer", xml("<integer>12a</integer>"), "property list"},
        {"integer too large", xml("<integer>18446744073709551616</integer>"), "property list"},
        {"bad date", xml("<date>2001-13-01T00:00:00Z</date>"), "property list"},
        {"bad base64", xml("<data>*</data>"), "property list"},
        {"unknown entity", xml("<string>&nbsp;</string>"), "property list"},
        {"two values", xml("<true/><false/>"), "property list"},
        {"not UTF-8", xml("<string>\xff</string>"), "not UTF-8"},
    };
    for (const Case& c : cases) {
        auto read = read_plist(c.bytes);
        if (c.error.empty()) EXPECT_TRUE(read) << c.name << ": " << read.error();
        else EXPECT_NE(read ? std::string::npos : read.error().find(c.error), std::string::npos)
                << c.name << ": " << (read ? "read" : read.error());
    }
}

} // namespace
} // namespace vorna::core
