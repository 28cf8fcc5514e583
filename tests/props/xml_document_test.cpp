// Documents: layout, loading rules and their failures.
#include <algorithm>

#include "props_test_support.h"

namespace {

class PropsXml : public ::testing::Test {
protected:
    // Runs before each test, so registration happens many times in one process and has to allow
    // repeats.
    void SetUp() override { RegisterTestClasses(); }
};

TEST_F(PropsXml, BoolIsOneLineInKeyOrder) {
    PROP_BOOL b;
    // The attributes follow the byte order of their names, whatever order the class declares them
    // in. Empty strings and zeros are written out too, which matters because loading turns an
    // absent attribute into an empty value.
    EXPECT_EQ(R"(<PROP_BOOL defValue="true" dwDescrSID="0" dwNameSID="0" hrChangeable="0" )"
              R"(hrVisible="0" lType="3" sDescr="" sName="" value="true" />)",
              SaveText(b));
    b.value = false;
    EXPECT_EQ(R"(<PROP_BOOL defValue="true" dwDescrSID="0" dwNameSID="0" hrChangeable="0" )"
              R"(hrVisible="0" lType="3" sDescr="" sName="" value="false" />)",
              SaveText(b));
}

TEST_F(PropsXml, NestedObjectsAreChildrenNamedByTheirKeys) {
    PSTestGroup group;
    const std::string text = SaveText(group);
    // Attributes in key order, then children in key order, whatever their interleaving.
    EXPECT_EQ(
        0u, text.find(R"(<PSTestGroup dwDefault="0" dwDescrSID="0" dwNameSID="0" dwUserChoice="0" )"
                      R"(hrChangeable="0" hrVisible="0" sDescr="" sName="Test Group"><bFast )"))
        << text;
    std::vector<size_t> at;
    // The space after each name keeps a search from matching a longer element name.
    for (const char* child : {"<bFast ", "<bSafe ", "<dRatio ", "<eMode ", "<guidId ", "<iCount ",
                              "<sLabel ", "<wsPath "})
        at.push_back(text.find(child));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    // A missing child yields npos, the largest size_t, which could sort last unnoticed. This check
    // rules that out.
    EXPECT_EQ(at.end(), std::find(at.begin(), at.end(), std::string::npos));
    // The writer puts no line breaks between elements, so a document without a line feed in its
    // values is one line.
    EXPECT_EQ(std::string::npos, text.find('\n'));
    EXPECT_NE(std::string::npos,
              text.find(R"(<iCount defValue="16" dwDescrSID="0" dwNameSID="0" )"
                        R"(hrChangeable="0" hrVisible="0" maxValue="64" minValue="4" )"
                        R"(sDescr="" sName="Count" step="4" value="16" />)"));
    EXPECT_NE(std::string::npos, text.find(R"(<dRatio defValue="5.e-002" )"));
    // The last closing tag starts exactly its own length before the end, so nothing follows it.
    EXPECT_EQ(text.size() - std::string("</PSTestGroup>").size(), text.rfind("</PSTestGroup>"));
}

TEST_F(PropsXml, LoadingGivesAbsentAttributesTheirEmptyValues) {
    std::unique_ptr<PROP_BOOL> b = LoadAs<PROP_BOOL>(R"(<PROP_BOOL value="1" />)");
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(b->value);
    // A fresh PROP_BOOL has true here, so false shows that loading overwrote the constructed
    // default.
    EXPECT_FALSE(b->defValue);
    EXPECT_EQ(0, b->lType);
    EXPECT_TRUE(b->sName.empty());
    // lType was constructed as 3 but the document gives the empty value.
    EXPECT_EQ(0, b->GetType());
}

TEST_F(PropsXml, MissingChildrenKeepTheirConstructedState) {
    std::unique_ptr<PSTestGroup> group =
        LoadAs<PSTestGroup>(R"(<PSTestGroup><iCount value="8" /></PSTestGroup>)");
    ASSERT_NE(nullptr, group);
    EXPECT_TRUE(group->sName.empty()); // attribute absent
    EXPECT_EQ(8, group->iCount.value);
    EXPECT_EQ(0, group->iCount.maxValue); // absent inside the element that is there
    EXPECT_EQ(0.05, group->dRatio.value); // element absent: untouched
    EXPECT_EQ("Ratio", group->dRatio.sName);
    // Both bounds read as 0, and equal bounds mean no check. So 1000 is stored with S_FALSE, where
    // a range of 4 to 64 would have given E_INVALIDARG.
    EXPECT_EQ(S_FALSE, group->iCount.SetValue(1000)); // the document removed the range
}

TEST_F(PropsXml, DeclarationsCommentsAndWhiteSpaceChangeNothing) {
    const std::string plain = R"(<PSTestGroup sName="G"><bFast value="false" /></PSTestGroup>)";
    // Differs from the plain text in its declaration, comments, spacing, quotation marks and the
    // long form of the empty element, while the data is the same.
    const std::string decorated = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment -->\n"
                                  "<PSTestGroup  sName = 'G' >\n  <!-- inner -->\n"
                                  "  <bFast value=\"false\"></bFast>\n</PSTestGroup>\n";
    std::unique_ptr<PSTestGroup> a = LoadAs<PSTestGroup>(plain);
    std::unique_ptr<PSTestGroup> b = LoadAs<PSTestGroup>(decorated);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(SaveText(*a), SaveText(*b));
    // The two texts would also match if both loads had skipped the child, so its value is checked
    // directly.
    EXPECT_FALSE(b->bFast.value);
}

TEST_F(PropsXml, OnlyTheFirstOfTwoSameNamedChildrenIsRead) {
    std::unique_ptr<PSTestGroup> group = LoadAs<PSTestGroup>(
        R"(<PSTestGroup><iCount value="1" /><iCount value="2" /></PSTestGroup>)");
    ASSERT_NE(nullptr, group);
    // The second element is ignored: it neither overwrites the first nor makes the load fail.
    EXPECT_EQ(1, group->iCount.value);
}

TEST_F(PropsXml, EscapesAreTheLibrarys) {
    PROP_STRING s;
    s.value = "a<b & \"c\"";
    const std::string text = SaveText(s);
    // A value holding a double quotation mark is printed between single ones.
    EXPECT_NE(std::string::npos, text.find(R"(value='a&lt;b &amp; &quot;c&quot;')")) << text;
    // The reader undoes the escapes, so the field gets its original characters back.
    std::unique_ptr<PROP_STRING> loaded = LoadAs<PROP_STRING>(text);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(s.value, loaded->value);
}

TEST_F(PropsXml, LoadFailures) {
    // The code tells how far loading got. Empty text is E_INVALIDARG, and text that does not parse
    // is E_FAIL. A well-formed text without a root element is E_POINTER. A root name that matches
    // no registered class is E_FAIL again, and names are compared with case.
    struct Case {
        const char* name;
        std::string text;
        HRESULT hr;
    } cases[] = {
        {"empty text", "", E_INVALIDARG},
        {"one character", "<", E_FAIL},
        {"three characters", "<a>", E_FAIL},
        {"not well-formed", "<PROP_BOOL value=\"1\">", E_FAIL},
        {"mismatched end tag", "<PROP_BOOL></PROP_GUID>", E_FAIL},
        {"plain text", "hello world", E_FAIL},
        {"declaration only", "<?xml version=\"1.0\"?>", E_POINTER},
        {"comment only", "<!-- nothing here -->", E_POINTER},
        {"unregistered root", "<NoSuchClass />", E_FAIL},
        {"root named in another case", "<prop_bool />", E_FAIL},
    };
    for (const Case& c : cases) {
        // Starts as success, so a load that never reported its failure would be noticed.
        HRESULT hr = S_OK;
        std::unique_ptr<CPSDOM> object = LoadText(c.text, &hr);
        EXPECT_EQ(c.hr, hr) << c.name;
        EXPECT_EQ(nullptr, object) << c.name;
    }
    CPSDOMXML2T xml;
    // There is nowhere to put the object, so the call fails even though the text would load.
    EXPECT_EQ(E_POINTER, xml.LoadFromString(nullptr, "<PROP_BOOL />", nullptr));
}

TEST_F(PropsXml, ExpectedTypeMustMatch) {
    HRESULT hr = S_OK;
    // The text loads without an expected type, so the mismatch of names is the one reason for this
    // failure.
    EXPECT_EQ(nullptr, LoadText("<PROP_BOOL />", &hr, "PROP_GUID"));
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_NE(nullptr, LoadText("<PROP_BOOL />", &hr, "PROP_BOOL"));
    EXPECT_EQ(S_OK, hr);
}

TEST_F(PropsXml, SaveNeedsAnObject) {
    CPSDOMXML2T xml;
    // A failed save must empty the output, so a caller cannot take old text for a result.
    std::string out = "stale";
    EXPECT_EQ(E_POINTER, xml.SaveToString(out, nullptr));
    EXPECT_TRUE(out.empty());
    // The shortest document: a one-character type name without fields.
    class Tiny : public CPSDOM {
    public:
        std::string GetTypeName() const override { return "a"; }
        // Both directions share one empty table, so neither attributes nor children are written.
        PSPropertyMap* GetReadProperties() override { return &table; }
        PSPropertyMap* GetWriteProperties() override { return &table; }
        PSPropertyMap table;
    } tiny;
    // Old text must be replaced by the new document, not extended.
    out = "stale";
    EXPECT_EQ(S_OK, xml.SaveToString(out, &tiny)); // "<a />" has 5 characters
    EXPECT_EQ("<a />", out);
}

TEST_F(PropsXml, OneObjectServesManySavesAndLoads) {
    CPSDOMXML2T xml;
    PROP_BOOL b;
    std::string first;
    std::string second;
    ASSERT_EQ(S_OK, xml.SaveToString(first, &b));
    ASSERT_EQ(S_OK, xml.SaveToString(second, &b));
    // The second save starts a new document; nothing of the first is left in the writer.
    EXPECT_EQ(first, second);
    CPSDOM* loaded = nullptr;
    ASSERT_EQ(S_OK, xml.LoadFromString(&loaded, first, nullptr));
    // Takes ownership before the next load reuses the raw pointer. That load fails and sets the
    // pointer to null, which would otherwise lose the object.
    std::unique_ptr<CPSDOM> owned(loaded);
    EXPECT_EQ(E_FAIL, xml.LoadFromString(&loaded, "<Unknown />", nullptr));
    EXPECT_EQ(nullptr, loaded);
    // Saving works directly after the failed load, so the failure leaves nothing behind that
    // disturbs later use.
    ASSERT_EQ(S_OK, xml.SaveToString(second, owned.get()));
    EXPECT_EQ(first, second);
}

TEST_F(PropsXml, WriterAndReaderOutsideAnElement) {
    CPSDOMXML2T xml;
    // Nothing loaded: no root to enter, no attribute to read or set.
    EXPECT_EQ(E_FAIL, xml.EnterElement("x", nullptr));
    EXPECT_EQ("", xml.GetAttribute("x"));
    EXPECT_EQ(E_FAIL, xml.SetAttribute("x", "1"));
    // Leaving with nothing open is S_FALSE and not an error, while entering an element or setting
    // an attribute there gives E_FAIL.
    EXPECT_EQ(S_FALSE, xml.EndElement());
    EXPECT_EQ(S_FALSE, xml.LeaveElement());
    // After the root is closed the current node is the document itself.
    EXPECT_EQ(S_OK, xml.BeginElement("root", nullptr));
    EXPECT_EQ(S_OK, xml.SetAttribute("a", "1"));
    // Setting the same attribute twice on an open element is accepted.
    EXPECT_EQ(S_OK, xml.SetAttribute("a", "2"));
    EXPECT_EQ(S_OK, xml.EndElement());
    // The document node holds no attributes, so setting one fails and reading "a" gives an empty
    // string, although the closed root still has it.
    EXPECT_EQ(E_FAIL, xml.SetAttribute("b", "1"));
    EXPECT_EQ("", xml.GetAttribute("a"));
    EXPECT_EQ(S_OK, xml.EndElement()); // from the document to nothing
    EXPECT_EQ(S_FALSE, xml.EndElement());
}

TEST_F(PropsXml, DocumentsSurviveSaveLoadSave) {
    PSTestDocument document;
    document.wsTitle = u"t\u00eftle";
    document.oGroup.iCount.value = 48;
    document.oGroup.wsPath.value = u"/tmp/x";
    document.oGroup.guidId.value = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    document.vItems.AddItem(new PSTestEnum);
    // The container is left empty, so the test also covers one that holds no object. Neither new
    // object is deleted here; both are left to vItems.
    auto* container = new CEMBPSObjectContainer;
    document.vItems.AddItem(container);
    const std::string text = SaveText(document);
    std::unique_ptr<PSTestDocument> loaded = LoadAs<PSTestDocument>(text);
    ASSERT_NE(nullptr, loaded);
    // A field that was never written could still give two equal texts, so one nested value is
    // compared with the number set above.
    EXPECT_EQ(48, loaded->oGroup.iCount.value);
    EXPECT_EQ(text, SaveText(*loaded));
}

TEST_F(PropsXml, ContainerDocumentSurvivesSaveLoadSave) {
    // AATypeName carries the class name of the object inside, the same name as the child element.
    const std::string text =
        R"(<CEMBPSObjectContainer AATypeName="PSTestGroup"><PSTestGroup sName="inside" /></CEMBPSObjectContainer>)";
    std::unique_ptr<CPSDOM> first = LoadText(text);
    ASSERT_NE(nullptr, first);
    // The text above is handwritten and leaves out most attributes, while a save writes them too.
    // So the comparison is between two saves, not with the input.
    const std::string saved = SaveText(*first);
    std::unique_ptr<CPSDOM> second = LoadText(saved);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(saved, SaveText(*second));
    // Two saves could agree after both had lost the inner object; its name in the text shows that
    // it was loaded.
    EXPECT_NE(std::string::npos, saved.find(R"(sName="inside")"));
}

} // namespace
