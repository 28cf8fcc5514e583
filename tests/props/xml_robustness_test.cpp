// Documents from outside: each finishes with an error or a sane object, never a crash, and what
// is saved again is a well-formed document that saves to the same text.
#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "props/xml_nesting.h"
#include "props_test_support.h"

namespace {

class PropsRobustness : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }

    // Loads text; when that succeeds, saves the object and checks that the saved text loads
    // again and saves to itself. Returns the saved text, or "" when the load failed.
    static std::string LoadAndResave(const std::string& text) {
        std::unique_ptr<CPSDOM> object = LoadText(text);
        if (!object)
            return std::string();
        const std::string saved = SaveText(*object);
        std::unique_ptr<CPSDOM> again = LoadText(saved);
        EXPECT_NE(nullptr, again) << saved;
        if (again) {
            EXPECT_EQ(saved, SaveText(*again));
        }
        return saved;
    }

    static std::string Repeat(const std::string& piece, size_t n) {
        std::string text;
        text.reserve(piece.size() * n);
        for (size_t i = 0; i < n; ++i)
            text += piece;
        return text;
    }

    static size_t Count(const std::string& text, const std::string& piece) {
        size_t n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    }
};

const std::string kContainerOpen = R"(<CEMBPSObjectContainer AATypeName="CEMBPSObjectContainer">)";
const std::string kContainerClose = "</CEMBPSObjectContainer>";

TEST_F(PropsRobustness, ContainerNamingItsOwnClassReadsOnce) {
    // Only the load's first entry may stay on the root; otherwise the child would read the root
    // again and again until the stack ran out.
    EXPECT_EQ(kContainerOpen + R"(<CEMBPSObjectContainer AATypeName="" />)" + kContainerClose,
              LoadAndResave(R"(<CEMBPSObjectContainer AATypeName="CEMBPSObjectContainer"/>)"));
}

TEST_F(PropsRobustness, NestingUpToTheLimitLoads) {
    const size_t depth = kPSMaxDocumentDepth;
    const std::string saved =
        LoadAndResave(Repeat(kContainerOpen, depth) + Repeat(kContainerClose, depth));
    // The innermost container names a child it has no element for: a fresh container.
    EXPECT_EQ(depth + 1, Count(saved, "<CEMBPSObjectContainer"));
}

TEST_F(PropsRobustness, DeeperNestingIsRefusedBeforeParsing) {
    HRESULT hr = S_OK;
    const size_t depth = kPSMaxDocumentDepth + 1;
    EXPECT_EQ(nullptr,
              LoadText(Repeat(kContainerOpen, depth) + Repeat(kContainerClose, depth), &hr));
    EXPECT_EQ(E_FAIL, hr);
    // Deep enough to exhaust the parser's stack if it were parsed.
    EXPECT_EQ(nullptr, LoadText("<PROP_BOOL>" + Repeat("<a>", 200000), &hr));
    EXPECT_EQ(E_FAIL, hr);
}

TEST_F(PropsRobustness, ListedNamesNeverReplaceAccessors) {
    const std::string saved = LoadAndResave(
        R"(<CPSPropertiesVectorImpl m_lChoice="0" m_lDefChoice="0" )"
        R"(m_vsItemsName="m_lChoice;A_Zst;A_Zm_vsItemsName;A_Zm_lDefChoice;A_Zv0000PROP_BOOL;A_Zv0000PROP_BOOL;A_Z">)"
        R"(<v0000PROP_BOOL sName="only" /></CPSPropertiesVectorImpl>)");
    EXPECT_EQ(0u, saved.find(R"(<CPSPropertiesVectorImpl m_lChoice="0" m_lDefChoice="0" )"))
        << saved;
    EXPECT_EQ(1u, Count(saved, "<v0000PROP_BOOL "));
    EXPECT_NE(std::string::npos, saved.find(R"(sName="only")"));
}

TEST_F(PropsRobustness, DocumentTextNeverBecomesAnElementName) {
    // Listed names that are not "v" + four digits + the type name are renamed before saving;
    // items come in key order (" " before digits before capitals).
    const std::string saved = LoadAndResave(
        R"(<CPSPropertiesVectorImpl m_vsItemsName="v 0 0PROP_BOOL;A_ZvABCDPROP_GUID;A_Zv0000PROP_BOOL&quot;&lt;x;A_Zv0007PROP_STRING;A_Z">)"
        R"(<v0007PROP_STRING value="kept" /></CPSPropertiesVectorImpl>)");
    EXPECT_EQ(std::string::npos, saved.find("<v 0 0"));
    EXPECT_EQ(std::string::npos, saved.find("<vABCD"));
    EXPECT_NE(std::string::npos, saved.find("<v0000PROP_BOOL "));
    EXPECT_NE(std::string::npos, saved.find("<v0002PROP_GUID "));
    EXPECT_NE(std::string::npos,
              saved.find(R"(<v0001PROP_STRING bCanNullLength="false" )"
                         R"(defValue="" dwDescrSID="0" dwNameSID="0" hrChangeable="0" )"
                         R"(hrVisible="0" sDescr="" sName="" value="kept" />)"))
        << saved;
}

TEST_F(PropsRobustness, RenamingIntoANameAnotherItemGivesUp) {
    // The first item takes the name the second one had; both keep their accessors and data.
    std::unique_ptr<CPSPropertiesVectorImpl> list = LoadAs<CPSPropertiesVectorImpl>(
        R"(<CPSPropertiesVectorImpl m_vsItemsName="v 000PROP_BOOL;A_Zv0000PROP_BOOL;A_Z">)"
        R"(<v0000PROP_BOOL sName="second" /></CPSPropertiesVectorImpl>)");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2u, list->GetCount());
    const std::string saved = SaveText(*list);
    EXPECT_EQ("v0000PROP_BOOL", list->GetItemName(0));
    EXPECT_EQ("v0001PROP_BOOL", list->GetItemName(1));
    std::unique_ptr<CPSPropertiesVectorImpl> again = LoadAs<CPSPropertiesVectorImpl>(saved);
    ASSERT_NE(nullptr, again);
    ASSERT_EQ(2u, again->GetCount());
    EXPECT_EQ("second", static_cast<PROP_BOOL*>(again->GetAt(1))->sName);
    EXPECT_EQ(saved, SaveText(*again));
}

TEST_F(PropsRobustness, ContainerTypeNamesNeverReplaceAccessors) {
    for (const char* name : {"AATypeName", "AB"}) {
        const std::string text = std::string(R"(<CEMBPSObjectContainer AATypeName=")") + name +
                                 R"("><AB /><AATypeName /></CEMBPSObjectContainer>)";
        std::unique_ptr<CEMBPSObjectContainer> container = LoadAs<CEMBPSObjectContainer>(text);
        ASSERT_NE(nullptr, container) << name;
        EXPECT_EQ(nullptr, container->GetChild());
        EXPECT_EQ(std::string(R"(<CEMBPSObjectContainer AATypeName=")") + name + R"(" />)",
                  SaveText(*container));
    }
}

TEST_F(PropsRobustness, ListsNamingListsEnd) {
    const std::string saved = LoadAndResave(
        R"(<CPSPropertiesVectorImpl m_vsItemsName="v0000CPSPropertiesVectorImpl;A_Z">)"
        R"(<v0000CPSPropertiesVectorImpl m_vsItemsName="v0000CPSPropertiesVectorImpl;A_Z" />)"
        R"(</CPSPropertiesVectorImpl>)");
    // The inner list's own item has no element: a fresh, empty list ends the chain.
    EXPECT_EQ(2u, Count(saved, "<v0000CPSPropertiesVectorImpl "));
}

TEST_F(PropsRobustness, HostileScalarTexts) {
    const std::string saved = LoadAndResave(
        R"(<PSTestScalars lNumber="99999999999999999999" dwNumber="-99999999999" dValue="1e999999999999" )"
        R"(bFlag="TRUEISH" guidValue="{zz}" wsText="&#xFF;&#x1;" bbBytes="0-000001ABCD" vsNames=";A_Z;A_Z" />)");
    std::unique_ptr<PSTestScalars> loaded = LoadAs<PSTestScalars>(saved);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(2147483647, loaded->lNumber);
    EXPECT_EQ(0x80000000u, loaded->dwNumber);
    EXPECT_TRUE(std::isinf(loaded->dValue));
    EXPECT_FALSE(loaded->bFlag);
    EXPECT_EQ(GUID{}, loaded->guidValue);
    EXPECT_EQ(0u, loaded->bbBytes.count);
    EXPECT_EQ((std::vector<std::string>{"", ""}), loaded->vsNames.items);
}

TEST_F(PropsRobustness, NestingBoundFollowsTheParser) {
    const struct {
        const char* text;
        int limit;
        bool within;
    } cases[] = {
        {"<a><b><c/></b></a>", 2, true},
        {"<a><b><c/></b></a>", 1, false},
        {"<a><b></b><c></c></a>", 2, true},
        {"<a x='>'><b/></a>", 1, true},
        {"<a x=\"/\"><b></b></a>", 1, false},
        {"<!-- <a><a><a> --><a/>", 0, true},
        {"<a><![CDATA[<a><a>]]></a>", 1, true},
        {"<?xml version='1.0'?><!DOCTYPE a><a/>", 0, true},
        {"<a><!DOCTYPE x><b></b></a>", 1, false},
        {"<a><b>", 1, false},
        {"<a>< b>< c></a>", 1, true}, // "<" before white space is not a tag
        {"<\xc3\xa4><\xc3\xb6>", 1, false},
        {"", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.within, PSXmlNestingWithin(c.text, c.limit)) << c.text << " / " << c.limit;
}

TEST_F(PropsRobustness, SeedCorpusLoadsOrFailsCleanly) {
    // The fuzz target starts from these documents; every one must behave here as well.
    DIR* dir = opendir(KORVAN_PROPS_CORPUS);
    ASSERT_NE(nullptr, dir) << KORVAN_PROPS_CORPUS;
    size_t documents = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(std::string(KORVAN_PROPS_CORPUS) + "/" + entry->d_name,
                           std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        SCOPED_TRACE(entry->d_name);
        LoadAndResave(text.str());
        ++documents;
    }
    closedir(dir);
    EXPECT_GT(documents, 10u);
}

} // namespace
