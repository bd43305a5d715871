/*
 * Checks the parser that turns a line-based description of record types and remote functions into
 * lookup tables. Most tests parse a text, render all tables with Describe and compare the result
 * as one string, so an unexpected entry fails as surely as a missing one. A header line opens a
 * record or function and says how many member lines belong to it; the lines that follow fill it.
 * Further tests cover optional field renaming, the base type codes, and number overflow, which
 * stops the parse but keeps what was read before.
 */
#include "network/rpc/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "network/rpc/rpc_parse_config.h"
#include "platform/engine/testing/test_player.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Orvane::Network::Runtime::Rpc {
namespace {

// The expected texts in the tests repeat this layout literally, so a change to the format string
// means changing them too. The type name comes last, so an unresolved one shows as a line ending
// in "typeName=".
std::string DescribeFields(const Parser::ClassConfig& config) {
    std::string text;
    for (const Parser::Field& field : config.fieldList) {
        text += fmt::format("  {} type={} classIndex={} array={} typeName={}\n", field.name, field.type,
                            field.classIndex, field.isArray, field.typeName);
    }
    return text;
}

// Every table of the parser as text, so a test can assert them whole.
std::string Describe(const Parser& parser) {
    // A parser that has read no function prints -1 here.
    std::string text = fmt::format("maxPtoId {}\n", parser.maxPtoId());
    for (const auto& record : parser.classList()) text += "class " + record->name + "\n" + DescribeFields(*record);
    // Entries come out in insertion order, not sorted: in the worked description id 7 is listed
    // after 102.
    for (const auto& [name, function] : parser.rpcConfigByName()) {
        text += fmt::format("func {} id={} {}\n", name, function->id, function->IsC2S() ? "C2S" : "S2C");
        text += DescribeFields(*function);
    }
    text += "byId";
    // Prints the name stored under each id, which shows the function that won when an id occurs
    // twice.
    for (const auto& [id, function] : parser.rpcConfigById()) text += fmt::format(" {}:{}", id, function->name);
    text += "\n";
    for (const auto& [module, functions] : parser.rpcConfigListByModuleName()) {
        text += "module " + module;
        for (const auto& function : functions) text += " " + function->name;
        text += "\n";
    }
    return text;
}

// Holds the renaming settings in memory, so a test can switch off or leave out one of them at a
// time without creating a settings asset.
class RenameConfig : public IParseConfig {
public:
    RenameConfig(bool enabled, std::string pattern, std::string replacement)
        : enabled_(enabled), pattern_(std::move(pattern)), replacement_(std::move(replacement)) {}
    bool IsFieldNameEnabled() const override { return enabled_; }
    std::string GetFieldNamePattern() const override { return pattern_; }
    std::string GetFieldNameReplacement() const override { return replacement_; }

private:
    bool enabled_;
    std::string pattern_;
    std::string replacement_;
};

// Record types (one refers to a type declared after it), a client-to-server
// and two server-to-client functions, both module spellings, CRLF endings
// on some lines and unrelated lines in between.
constexpr std::string_view kDescription =
    "# generated description\n"
    "field_count:2,size:8,class_name=Item\r\n"
    "field_type:0,class_index:-1,array:0,field_name:itemId\r\n"
    "field_type:1,class_index:-1,array:0,field_name:itemName   \r\n"
    "field_count:3,size:16,class_name=Bag\n"
    "field_type:0,class_index:0,array:-1,field_name:items\n"
    "field_type:11,class_index:-1,array:0,field_name:gold\n"
    "field_type:0,class_index:2,array:0,field_name:owner\n"
    "\n"
    "field_count:1,class_name=Player\n"
    "field_type:1,class_index:-1,array:0,field_name:nick\n"
    "function_id:101,flags:0,arg_count:3,module:module/login/account,function_name:rpc_server_login\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\n"
    "arg_type:1,class_index:-1,array:0,arg_name:account\n"
    "arg_type:0,class_index:-1,array:-1,arg_name:codes\n"
    "function_id:102,arg_count:2,module:login/account,function_name:rpc_client_login_reply\r\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\r\n"
    "arg_type:0,class_index:1,array:0,arg_name:bag\r\n"
    "function_id:7,arg_count:1,module:bag,function_name:rpc_client_bag_sync\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\n";

TEST(RpcParserTest, WorkedDescriptionFillsEveryTable) {
    Parser parser;
    // A null configuration is allowed and means that names are kept as read.
    ASSERT_TRUE(parser.Parse(kDescription, nullptr));
    // Both module spellings, "module/login/account" and "login/account", end up as login_account.
    // An array value of -1 reads as true. A class index of 0 or more decides the type name even
    // when the type code is 0, so items is of type Item and not int. The owner field names record
    // 2, Player, which is declared after Bag, and is still resolved. The leading self argument is
    // counted but not recorded, and the blanks and carriage returns at line ends are dropped.
    EXPECT_EQ(Describe(parser),
              "maxPtoId 102\n"
              "class Item\n"
              "  itemId type=0 classIndex=-1 array=false typeName=int\n"
              "  itemName type=1 classIndex=-1 array=false typeName=string\n"
              "class Bag\n"
              "  items type=0 classIndex=0 array=true typeName=Item\n"
              "  gold type=11 classIndex=-1 array=false typeName=System.Numerics.BigInteger\n"
              "  owner type=0 classIndex=2 array=false typeName=Player\n"
              "class Player\n"
              "  nick type=1 classIndex=-1 array=false typeName=string\n"
              "func rpc_server_login id=101 C2S\n"
              "  account type=1 classIndex=-1 array=false typeName=string\n"
              "  codes type=0 classIndex=-1 array=true typeName=int\n"
              "func rpc_client_login_reply id=102 S2C\n"
              "  bag type=0 classIndex=1 array=false typeName=Bag\n"
              "func rpc_client_bag_sync id=7 S2C\n"
              "byId 101:rpc_server_login 102:rpc_client_login_reply 7:rpc_client_bag_sync\n"
              "module login_account rpc_server_login rpc_client_login_reply\n"
              "module bag rpc_client_bag_sync\n");
    // Both tables must hold the same object, not equal copies, so that a change made through one
    // is seen through the other.
    EXPECT_EQ(parser.rpcConfigById().Find(7)->get(), parser.rpcConfigByName().Find("rpc_client_bag_sync")->get());
}

struct ParseCase {
    // Used as the generated test's name, so it must be unique and contain only characters that
    // GoogleTest accepts in names.
    const char* label;
    std::string text;
    // The expected return value of Parse: true once at least one function was read. A text with
    // record types alone fills the class list but gives false.
    bool functionRead;
    // The complete output of Describe, including the maxPtoId and byId lines that appear even for
    // an empty parser.
    std::string tables;
};

class RpcParserCaseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(RpcParserCaseTest, ParsesIntoTables) {
    const ParseCase& c = GetParam();
    Parser parser;
    EXPECT_EQ(parser.Parse(c.text, nullptr), c.functionRead);
    EXPECT_EQ(Describe(parser), c.tables);
}

// A member line uses up one of the header's count even when nothing is recorded: with a count of
// 2, "garbage" and x spend it and y is ignored. A line mentioning class_name is treated as a
// record header first; if it does not match, it is dropped and the open record continues. Record
// fields may point to later records, but a function argument resolves only against those already
// read. A repeated id replaces the function in the id table while keeping its position, and both
// functions stay in the name and module tables.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, RpcParserCaseTest,
    testing::Values(
        ParseCase{"RecordTypesOnly",
                  "field_count:1,class_name=Item\n"
                  "field_type:0,class_index:-1,array:0,field_name:id\n",
                  false,
                  "maxPtoId -1\nclass Item\n  id type=0 classIndex=-1 array=false typeName=int\nbyId\n"},
        ParseCase{"FunctionWithOneArgumentRecordsNone",
                  "function_id:3,arg_count:1,module:m,function_name:f\n"
                  "arg_type:0,class_index:-1,array:0,arg_name:self\n",
                  true, "maxPtoId 3\nfunc f id=3 S2C\nbyId 3:f\nmodule m f\n"},
        ParseCase{"MemberLinesBeyondTheCountAreIgnored",
                  "field_count:1,class_name=A\n"
                  "field_type:0,class_index:-1,array:0,field_name:x\n"
                  "field_type:0,class_index:-1,array:0,field_name:y\n"
                  "function_id:1,arg_count:0,module:m,function_name:f\n"
                  "arg_type:0,class_index:-1,array:0,arg_name:z\n",
                  true,
                  "maxPtoId 1\nclass A\n  x type=0 classIndex=-1 array=false typeName=int\n"
                  "func f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        ParseCase{"NonBaseTypeWithoutRecordIsCountedNotRecorded",
                  "field_count:2,class_name=A\n"
                  "field_type:3,class_index:-1,array:0,field_name:skipped\n"
                  "field_type:0,class_index:-1,array:-1,field_name:list\n"
                  "function_id:1,arg_count:0,module:m,function_name:f\n",
                  true,
                  "maxPtoId 1\nclass A\n  list type=0 classIndex=-1 array=true typeName=int\n"
                  "func f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        ParseCase{"UnmatchedMemberLineStillCounts",
                  "field_count:2,class_name=A\n"
                  "garbage\n"
                  "field_type:0,class_index:-1,array:0,field_name:x\n"
                  "field_type:0,class_index:-1,array:0,field_name:y\n"
                  "function_id:1,arg_count:0,module:m,function_name:f\n",
                  true,
                  "maxPtoId 1\nclass A\n  x type=0 classIndex=-1 array=false typeName=int\n"
                  "func f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        ParseCase{"FunctionArgumentKeepsUnresolvedForwardReference",
                  "function_id:1,arg_count:2,module:m,function_name:f\n"
                  "arg_type:0,class_index:-1,array:0,arg_name:self\n"
                  "arg_type:0,class_index:0,array:0,arg_name:later\n"
                  "field_count:0,class_name=Later\n",
                  true, "maxPtoId 1\nclass Later\nfunc f id=1 S2C\n  later type=0 classIndex=0 array=false typeName=\nbyId 1:f\nmodule m f\n"},
        ParseCase{"RecordReferenceOutsideTheListStaysEmpty",
                  "field_count:1,class_name=A\n"
                  "field_type:0,class_index:5,array:0,field_name:x\n"
                  "function_id:1,arg_count:0,module:m,function_name:f\n",
                  true,
                  "maxPtoId 1\nclass A\n  x type=0 classIndex=5 array=false typeName=\n"
                  "func f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        ParseCase{"SameIdTwiceKeepsTheLaterInItsFirstPlace",
                  "function_id:5,arg_count:0,module:a,function_name:first\n"
                  "function_id:6,arg_count:0,module:a,function_name:other\n"
                  "function_id:5,arg_count:0,module:b,function_name:second\n",
                  true,
                  "maxPtoId 6\nfunc first id=5 S2C\nfunc other id=6 S2C\nfunc second id=5 S2C\n"
                  "byId 5:second 6:other\nmodule a first other\nmodule b second\n"},
        // A field whose name mentions class_name is read as a (failed) header
        // and lost; so is a function header that mentions it.
        ParseCase{"MemberLineNamingClassNameIsLost",
                  "field_count:2,class_name=A\n"
                  "field_type:1,class_index:-1,array:0,field_name:class_name\n"
                  "field_type:0,class_index:-1,array:0,field_name:x\n"
                  "function_id:1,arg_count:0,module:m,function_name:get_class_name\n",
                  false, "maxPtoId -1\nclass A\n  x type=0 classIndex=-1 array=false typeName=int\nbyId\n"},
        ParseCase{"RecordHeaderWithoutMatchChangesNothing",
                  "field_count:1,class_name=A\n"
                  "class_name without a count\n"
                  "field_type:0,class_index:-1,array:0,field_name:x\n"
                  "function_id:1,arg_count:0,module:m,function_name:f\n",
                  true,
                  "maxPtoId 1\nclass A\n  x type=0 classIndex=-1 array=false typeName=int\n"
                  "func f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        ParseCase{"FirstIdOfAHeaderCounts",
                  "function_id:1,function_id:2,arg_count:0,module:m,function_name:f\n"
                  "x function_id:3,arg_count:0,function_id:4,arg_count:0,module:m,function_name:g\n",
                  true, "maxPtoId 3\nfunc f id=1 S2C\nfunc g id=3 S2C\nbyId 1:f 3:g\nmodule m f g\n"},
        ParseCase{"HeaderWithoutItsTailChangesNothing",
                  "function_id:1,arg_count:0,module:m,function_name:f\n"
                  "function_id:2,arg_count:0,function_name:g\n",
                  true, "maxPtoId 1\nfunc f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        ParseCase{"EmptyText", "", false, "maxPtoId -1\nbyId\n"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

TEST(RpcParserTest, DuplicateFunctionNameLogsAndKeepsTheFirst) {
    Engine::LogCapture log;
    Parser parser;
    // The duplicate leaves the current record and its pending count alone, so
    // the line after it still counts as the first function's.
    ASSERT_TRUE(parser.Parse("function_id:1,arg_count:3,module:m,function_name:f\n"
                             "arg_type:0,class_index:-1,array:0,arg_name:self\n"
                             "function_id:2,arg_count:9,module:n,function_name:f\n"
                             "arg_type:1,class_index:-1,array:0,arg_name:a\n"
                             "arg_type:1,class_index:-1,array:0,arg_name:b\n"
                             "arg_type:1,class_index:-1,array:0,arg_name:c\n",
                             nullptr));
    // The first header asks for 3 arguments: self, a and b use them up, and c is ignored. Had the
    // duplicate's count of 9 been applied, c would appear too. Its id 2 and module n leave no
    // trace in any table.
    EXPECT_EQ(Describe(parser),
              "maxPtoId 1\nfunc f id=1 S2C\n"
              "  a type=1 classIndex=-1 array=false typeName=string\n"
              "  b type=1 classIndex=-1 array=false typeName=string\n"
              "byId 1:f\nmodule m f\n");
    // The duplicate is reported through the log only; Parse neither throws nor returns false for
    // it.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error), std::vector<std::string>{"协议名重复 f"});
}

TEST(RpcParserTest, ParsingAgainReplacesEverything) {
    Parser parser;
    ASSERT_TRUE(parser.Parse(kDescription, nullptr));
    ASSERT_TRUE(parser.Parse("function_id:9,arg_count:0,module:x,function_name:only\n", nullptr));
    // The second parse starts from empty tables: the three records and three functions are gone,
    // and maxPtoId falls from 102 to 9 instead of keeping the larger value.
    EXPECT_EQ(Describe(parser), "maxPtoId 9\nfunc only id=9 S2C\nbyId 9:only\nmodule x only\n");
    parser.Clear();
    // After Clear the parser describes itself just like one that has parsed an empty text.
    EXPECT_EQ(Describe(parser), "maxPtoId -1\nbyId\n");
}

// The direction is taken from the name alone. The prefix is case-sensitive, must stand at the very
// start and includes the underscore after "server", so the bare "rpc_server" does not qualify.
TEST(RpcParserTest, DirectionFollowsTheNamePrefix) {
    EXPECT_TRUE(Parser::FuncConfig::IsC2S("rpc_server_login"));
    EXPECT_FALSE(Parser::FuncConfig::IsC2S("RPC_SERVER_login"));
    EXPECT_FALSE(Parser::FuncConfig::IsC2S("rpc_server"));
    EXPECT_FALSE(Parser::FuncConfig::IsC2S("x_rpc_server_login"));
}

TEST(RpcParserTest, BaseTypeTableAndUpperNames) {
    // Columns are the type code, the type name written to the tables, and the capitalised name.
    // The last is not always the first with a capital letter: sbyte gives SByte, and BigInteger
    // loses its namespace.
    const std::vector<std::tuple<int32_t, std::string_view, std::string_view>> expected = {
        {0, "int", "Int"},     {1, "string", "String"}, {6, "sbyte", "SByte"},
        {7, "short", "Short"}, {8, "float", "Float"},   {9, "double", "Double"},
        {10, "long", "Long"},  {11, "System.Numerics.BigInteger", "BigInteger"}};
    // Comparing sizes first means that a code added to the parser's table fails here until it is
    // listed above; the loop alone would not notice it.
    ASSERT_EQ(Parser::baseType().size(), expected.size());
    for (const auto& [code, name, upper] : expected) {
        Parser::Field field;
        field.type = code;
        EXPECT_TRUE(field.IsBaseType()) << code;
        EXPECT_EQ(Parser::baseType().at(code).name, name);
        EXPECT_EQ(field.GetUpperTypeName(), upper);
    }
    // These are the gap between 1 and 6, the code just past the last one, and a negative code.
    // Asking for the upper name of such a code gives an empty optional rather than an error.
    for (const int32_t code : {2, 3, 4, 5, 12, -1}) {
        Parser::Field field;
        field.type = code;
        EXPECT_FALSE(field.IsBaseType()) << code;
        EXPECT_EQ(field.GetUpperTypeName(), std::nullopt) << code;
    }
}

// Of the two recorded arguments only m_level begins with "m_", so one parse shows both a renamed
// and an untouched name. The self argument never reaches the results.
constexpr std::string_view kRenamable =
    "function_id:1,arg_count:3,module:m,function_name:f\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\n"
    "arg_type:0,class_index:-1,array:0,arg_name:m_level\n"
    "arg_type:0,class_index:-1,array:0,arg_name:name\n";

// Parses the text above with the given settings and returns the argument names by value, since the
// parser and its tables are gone when the function returns.
std::vector<std::string> RenamedArguments(const IParseConfig* config) {
    Parser parser;
    parser.Parse(kRenamable, config);
    std::vector<std::string> names;
    // The result of Find is used without a check, so the text must define a function named f.
    for (const auto& field : parser.rpcConfigByName().Find("f")->get()->fieldList) names.push_back(field.name);
    return names;
}

// Renaming takes place only with the enabled flag, a pattern and a replacement all present. If one
// of them is missing, or there is no configuration at all, the names stay as read.
TEST(RpcParserTest, RenamesFieldNamesOnlyWhenFullyConfigured) {
    using Names = std::vector<std::string>;
    const RenameConfig renaming(true, "^m_(\\w)", "\\u$1");
    // Replacement applies to each match in a name and not just the first: both vowels of "name"
    // are doubled, giving "naamee". The braces in ${0} delimit the reference to the whole match.
    const RenameConfig everyMatch(true, "[ae]", "${0}${0}");
    const RenameConfig disabled(false, "^m_(\\w)", "$1");
    const RenameConfig noReplacement(true, "^m_", "");
    const RenameConfig noPattern(true, "", "x");
    EXPECT_EQ(RenamedArguments(&renaming), (Names{"Level", "name"}));
    EXPECT_EQ(RenamedArguments(&everyMatch), (Names{"m_leeveel", "naamee"}));
    EXPECT_EQ(RenamedArguments(&disabled), (Names{"m_level", "name"}));
    EXPECT_EQ(RenamedArguments(&noReplacement), (Names{"m_level", "name"}));
    EXPECT_EQ(RenamedArguments(&noPattern), (Names{"m_level", "name"}));
    EXPECT_EQ(RenamedArguments(nullptr), (Names{"m_level", "name"}));
}

TEST(RpcParserTest, RenamesThroughTheSettingsAsset) {
    // Declared before the asset, so it is destroyed after the reference to that asset has been
    // released.
    Engine::TestPlayer player;
    Engine::Ref<RpcParseConfig> config = Engine::NewObject<RpcParseConfig>();
    config->enabledFieldNameRegex = true;
    config->fieldNamePattern = "^m_";
    config->fieldNameReplacement = "my_";
    // The parser gets only a raw pointer. The local reference keeps the asset alive until
    // RenamedArguments has returned.
    EXPECT_EQ(RenamedArguments(config.Get()), (std::vector<std::string>{"my_level", "name"}));
}

struct FailureCase {
    const char* label;
    std::string text;
    // Compared in full. It names the integer width that was exceeded, which tells an id (Int16)
    // from a count, type code or array flag (Int32).
    std::string message;
    // The tables as read before the failing line.
    std::string tables;
};

class RpcParserFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(RpcParserFailureTest, RaisesAndKeepsWhatWasRead) {
    const FailureCase& c = GetParam();
    Parser parser;
    // Only OverflowException is caught. Another exception type leaves the test body and fails the
    // test, and so does a parse that raises nothing.
    try {
        parser.Parse(c.text, nullptr);
        ADD_FAILURE() << "no error raised";
    } catch (const Engine::OverflowException& error) {
        EXPECT_EQ(error.what(), c.message);
    }
    // The parser stays readable after the exception. Nothing is rolled back, and the failing line
    // itself adds nothing.
    EXPECT_EQ(Describe(parser), c.tables);
}

// The count is 2 but only self follows, so one argument is still pending. An arg_type line
// appended by a case is therefore read as a member of f and its numbers are converted; with no
// argument pending it would be ignored and no error would arise.
constexpr const char* kFirstFunction = "function_id:1,arg_count:2,module:m,function_name:f\n"
                                       "arg_type:0,class_index:-1,array:0,arg_name:self\n";

// 32768, 2147483648 and -2147483649 each lie one step outside their range. 4294967296 is 2 to the
// power 32: cut to 32 bits it would become 0, the code for int, so a conversion without a range
// check would pass unnoticed. In the header cases g appears in no table and maxPtoId stays at 1,
// so the numbers are converted before anything is stored.
INSTANTIATE_TEST_SUITE_P(
    Overflow, RpcParserFailureTest,
    testing::Values(
        FailureCase{"FunctionIdBeyondInt16", std::string(kFirstFunction) + "function_id:32768,arg_count:0,module:m,function_name:g\n",
                    "Value was either too large or too small for an Int16.",
                    "maxPtoId 1\nfunc f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        FailureCase{"ArgumentCountBeyondInt32",
                    std::string(kFirstFunction) + "function_id:2,arg_count:2147483648,module:m,function_name:g\n",
                    "Value was either too large or too small for an Int32.",
                    "maxPtoId 1\nfunc f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        FailureCase{"FieldCountBeyondInt32", std::string(kFirstFunction) + "field_count:99999999999,class_name=A\n",
                    "Value was either too large or too small for an Int32.",
                    "maxPtoId 1\nfunc f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        FailureCase{"TypeCodeBeyondInt32",
                    std::string(kFirstFunction) + "arg_type:4294967296,class_index:-1,array:0,arg_name:x\n",
                    "Value was either too large or too small for an Int32.",
                    "maxPtoId 1\nfunc f id=1 S2C\nbyId 1:f\nmodule m f\n"},
        FailureCase{"ArrayFlagBeyondInt32",
                    std::string(kFirstFunction) + "arg_type:0,class_index:-1,array:-2147483649,arg_name:x\n",
                    "Value was either too large or too small for an Int32.",
                    "maxPtoId 1\nfunc f id=1 S2C\nbyId 1:f\nmodule m f\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// The counterpart to the overflow cases: the largest id and the largest argument count are
// accepted. The first function never gets its arguments; the next header simply starts a new one
// with its own count.
TEST(RpcParserTest, LimitsThatStillParse) {
    Parser parser;
    ASSERT_TRUE(parser.Parse("function_id:32767,arg_count:2147483647,module:m,function_name:f\n"
                             "function_id:0000000000000000000012,arg_count:0,module:m,function_name:g\n",
                             nullptr));
    EXPECT_EQ(parser.maxPtoId(), 32767);
    // The id is written with a long run of leading zeros, so the range check has to look at the
    // value, 12, and not at the number of digits.
    EXPECT_EQ(parser.rpcConfigByName().Find("g")->get()->id, 12);
}

TEST(RpcParserTest, BadRenamingPatternRaises) {
    // The open group makes the pattern an invalid regular expression. The error reaches the caller
    // as an ArgumentException instead of the parse going on without renaming.
    const RenameConfig broken(true, "(unclosed", "x");
    Parser parser;
    EXPECT_THROW(parser.Parse(kRenamable, &broken), Engine::ArgumentException);
}

}  // namespace
}  // namespace Orvane::Network::Runtime::Rpc
