#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "network/codec/client2_server.h"
#include "network/codec/protocol_data.h"
#include "network/codec/server2_client.h"
#include "network/codec/string_builder_extensions.h"
#include "platform/core/enum_name.h"

namespace DumpTestTypes {
enum class Job : int32_t { Warrior = 1, Mage = 2 };
enum class Unnamed : uint8_t { A = 7 };
}  // namespace DumpTestTypes

ENGINE_ENUM_NAMES(DumpTestTypes::Job, {DumpTestTypes::Job::Warrior, "Warrior"}, {DumpTestTypes::Job::Mage, "Mage"})

namespace Orvane::Network {
namespace {

using DumpTestTypes::Job;
using DumpTestTypes::Unnamed;

class Point : public ProtocolData {
public:
    Point(int32_t x, int32_t y) : x(x), y(y) {}
    int32_t x;
    int32_t y;
    void Pack(Packer&) const override {}
    void Unpack(Unpacker&) override {}

protected:
    void BuildString(int indentLevel, std::string& builder) const override {
        BuildFieldsString({{"x", x}, {"y", y}}, indentLevel, builder);
    }
};

class Empty : public ProtocolData {
public:
    void Pack(Packer&) const override {}
    void Unpack(Unpacker&) override {}

protected:
    void BuildString(int indentLevel, std::string& builder) const override {
        BuildFieldsString({}, indentLevel, builder);
    }
};

class Segment : public ProtocolData {
public:
    Point from{0, 1};
    std::vector<Point> via{Point(2, 3)};
    Empty tail;
    void Pack(Packer&) const override {}
    void Unpack(Unpacker&) override {}

protected:
    void BuildString(int indentLevel, std::string& builder) const override {
        BuildFieldsString({{"from", from}, {"via", via}, {"tail", tail}}, indentLevel, builder);
    }
};

// Exposes BuildFieldsString to the tests: the text of a record with these fields.
class Fields : public ProtocolData {
public:
    static std::string Text(std::initializer_list<DumpField> fields) {
        std::string builder;
        BuildFieldsString(fields, 0, builder);
        return builder;
    }
};

namespace Protocols {

class Login : public Client2Server {
public:
    Login() { ptoId(12); }
    std::string account = "abc";
    int32_t level = 3;
    void Pack(Packer&) const override {}

protected:
    void BuildString(int indentLevel, std::string& builder) const override {
        BuildFieldsString({{"account", account}, {"level", level}}, indentLevel, builder);
    }
};

class LoginReply : public Server2Client {
public:
    using Listener = std::function<void(const LoginReply&)>;
    LoginReply() { ptoId(13); }
    std::optional<Point> spawn;
    std::vector<std::shared_ptr<Point>> path;
    void Unpack(Unpacker&) override {}
    void Execute(const std::any& logic) override { std::any_cast<const Listener&>(logic)(*this); }

protected:
    void BuildString(int indentLevel, std::string& builder) const override {
        BuildFieldsString({{"spawn", spawn}, {"path", path}}, indentLevel, builder);
    }
};

}  // namespace Protocols

TEST(MessageDumpTest, OutgoingMessageDumpLine) {
    const Protocols::Login login;
    EXPECT_EQ(fmt::format("[{}]{}", 7, login.ToString()),
              "[7][C->S]: Login{\n"
              "    \"account\":abc,\n"
              "    \"level\":3\n"
              "}");
    EXPECT_EQ(login.ptoId(), 12);
    EXPECT_EQ(login.ClassName(), "Login");
}

TEST(MessageDumpTest, IncomingMessageWithRecordsAndListener) {
    Protocols::LoginReply reply;
    reply.path = {std::make_shared<Point>(1, 2), nullptr};
    EXPECT_EQ(reply.ToString(),
              "[S->C]: LoginReply{\n"
              "    \"spawn\":null,\n"
              "    \"path\":\n"
              "    [\n"
              "        {\n"
              "            \"x\":1,\n"
              "            \"y\":2\n"
              "        },\n"
              "        null\n"
              "    ]\n"
              "}");

    int16_t seen = 0;
    reply.Execute(std::any(Protocols::LoginReply::Listener([&](const Protocols::LoginReply& m) { seen = m.ptoId(); })));
    EXPECT_EQ(seen, 13);
}

TEST(MessageDumpTest, ArraysAndRecordsLayout) {
    const std::vector<int32_t> ids = {1, 2};
    const std::vector<int32_t> none;
    const std::optional<std::vector<int32_t>> missingArray;
    const Point point(4, -5);
    const std::vector<std::optional<std::string>> names = {"a", std::nullopt, "c"};
    const std::vector<Point> points = {Point(1, 1)};

    EXPECT_EQ(Fields::Text({{"ids", ids}}), "{\n    \"ids\":\n    [\n        1,\n        2\n    ]\n}");
    EXPECT_EQ(Fields::Text({{"ids", none}, {"gone", missingArray}}), "{\n    \"ids\":[],\n    \"gone\":null\n}");
    EXPECT_EQ(Fields::Text({{"at", point}}), "{\n    \"at\":    {\n        \"x\":4,\n        \"y\":-5\n    }\n}");
    // A missing element of a non-record array leaves only its indent.
    EXPECT_EQ(Fields::Text({{"names", names}}), "{\n    \"names\":\n    [\n        a,\n        ,\n        c\n    ]\n}");
    EXPECT_EQ(Fields::Text({{"points", points}}),
              "{\n    \"points\":\n    [\n        {\n            \"x\":1,\n            \"y\":1\n        }\n    ]\n}");
    EXPECT_EQ(Fields::Text({}), "{\n}");
}

TEST(MessageDumpTest, NestedRecordsIndentPerLevel) {
    const Segment segment;
    EXPECT_EQ(Fields::Text({{"segment", segment}}),
              "{\n"
              "    \"segment\":    {\n"
              "        \"from\":        {\n"
              "            \"x\":0,\n"
              "            \"y\":1\n"
              "        },\n"
              "        \"via\":\n"
              "        [\n"
              "            {\n"
              "                \"x\":2,\n"
              "                \"y\":3\n"
              "            }\n"
              "        ],\n"
              "        \"tail\":        {\n"
              "        }\n"
              "    }\n"
              "}");
}

struct ValueCase {
    const char* label;
    DumpValue value;
    std::string text;
};

TEST(MessageDumpTest, DefaultTextOfEachValueKind) {
    const std::string text = "plain \"text\"";
    // Values are borrowed, so everything a case points into outlives the table.
    const DumpValue::BigInteger big = DumpValue::BigInteger(1) << 100;
    const DumpValue::BigInteger negativeBig = -255;
    const std::optional<int32_t> noInt;
    const std::unique_ptr<Point> noPoint;
    const char* noChars = nullptr;
    const ValueCase cases[] = {
        {"true", true, "True"},
        {"false", false, "False"},
        {"sbyte", int8_t{-5}, "-5"},
        {"byte", uint8_t{200}, "200"},
        {"short", int16_t{-32768}, "-32768"},
        {"long min", INT64_MIN, "-9223372036854775808"},
        {"ulong max", UINT64_MAX, "18446744073709551615"},
        {"float", 2.5f, "2.5"},
        {"double", 0.1, "0.1"},
        {"whole double", 3.0, "3"},
        {"small float", 1e-05f, "1E-05"},
        {"large double", 1e15, "1E+15"},
        {"float keeps its own digits", 0.1f, "0.1"},
        {"negative zero", -0.0, "-0"},
        {"string", text, "plain \"text\""},
        {"chars", "abc", "abc"},
        {"empty string", std::string_view(), ""},
        {"big", big, "1267650600228229401496703205376"},
        {"negative big", negativeBig, "-255"},
        {"enum", Job::Mage, "Mage"},
        {"enum without name", static_cast<Job>(9), "9"},
        {"enum without table", Unnamed::A, "7"},
        {"optional int", std::optional<int32_t>(4), "4"},
        {"missing optional", noInt, "null"},
        {"missing record", noPoint, "null"},
        {"missing chars", noChars, "null"},
        {"nullptr", nullptr, "null"},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(Fields::Text({{"v", c.value}}), "{\n    \"v\":" + c.text + "\n}") << c.label;
    }
}

TEST(StringBuilderExtensionsTest, AppendIndent) {
    const std::pair<int, std::size_t> cases[] = {{-3, 0}, {0, 0}, {1, 4}, {15, 60}, {16, 64}, {20, 80}};
    for (const auto& [level, spaces] : cases) {
        std::string builder = "x";
        std::string& returned = StringBuilderExtensions::AppendIndent(builder, level);
        EXPECT_EQ(&returned, &builder);
        EXPECT_EQ(builder, "x" + std::string(spaces, ' ')) << level;
    }
}

}  // namespace
}  // namespace Orvane::Network
