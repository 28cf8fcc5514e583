// Helpers shared by the settings model's tests: documents as text, element trees compared with
// the path of the first difference, and the attributes that differ between two documents.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "props/props.h"

namespace settings_test {

// The document text of object; fails the test when saving fails.
inline std::string SaveText(CPSDOM* object) {
    CPSDOMXML2T xml;
    std::string text;
    EXPECT_EQ(xml.SaveToString(text, object), S_OK);
    return text;
}

// The object a document text names, or NULL (the test fails) when it does not load.
inline std::unique_ptr<CPSDOM> LoadText(const std::string& text) {
    CPSDOMXML2T xml;
    CPSDOM* object = nullptr;
    EXPECT_EQ(xml.LoadFromString(&object, text, nullptr), S_OK) << text.substr(0, 200);
    return std::unique_ptr<CPSDOM>(object);
}

// Loads text and hands out the object as T; NULL when it is of another class.
template <class T> std::unique_ptr<T> LoadAs(const std::string& text) {
    std::unique_ptr<CPSDOM> object = LoadText(text);
    T* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(typed, nullptr) << "the document holds a " << (object ? object->GetTypeName() : "");
    if (typed)
        object.release();
    return std::unique_ptr<T>(typed);
}

// Saves object and reads the text into a new object of its class.
template <class T> std::unique_ptr<T> RoundTrip(T& object) {
    return LoadAs<T>(SaveText(&object));
}

// The golden documents lie in golden/ beside this header.
inline std::string GoldenPath(const std::string& file) {
    const std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "golden/" + file;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A parsed document; Root() is NULL (and the test fails) for text that does not parse.
class Document {
public:
    explicit Document(const std::string& text) {
        m_document.Parse(text.c_str());
        EXPECT_FALSE(m_document.Error()) << m_document.ErrorDesc();
    }
    TiXmlElement* Root() { return m_document.RootElement(); }
    std::string Print() {
        TiXmlPrinter printer;
        printer.SetIndent("");
        printer.SetLineBreak("");
        m_document.Accept(&printer);
        return printer.Str();
    }

private:
    TiXmlDocument m_document;
};

// "" when the two trees are equal (names, attributes with their order and values, children in
// order), else the path of the first difference and what differs there.
inline std::string FirstDifference(const TiXmlElement* expected, const TiXmlElement* actual,
                                   const std::string& parent = "") {
    if (!expected || !actual)
        return parent + ": element " + (expected ? "missing" : "unexpected");
    const std::string path = parent + "/" + expected->ValueStr();
    if (expected->ValueStr() != actual->ValueStr())
        return parent + ": element " + actual->ValueStr() + ", expected " + expected->ValueStr();
    const TiXmlAttribute* e = expected->FirstAttribute();
    const TiXmlAttribute* a = actual->FirstAttribute();
    for (; e || a; e = e ? e->Next() : nullptr, a = a ? a->Next() : nullptr) {
        if (!e || !a || e->NameTStr() != a->NameTStr())
            return path + ": attribute " + (a ? a->NameTStr() : "(none)") + ", expected " +
                   (e ? e->NameTStr() : "(none)");
        if (e->ValueStr() != a->ValueStr())
            return path + "@" + e->NameTStr() + ": \"" + a->ValueStr() + "\", expected \"" +
                   e->ValueStr() + "\"";
    }
    const TiXmlElement* ec = expected->FirstChildElement();
    const TiXmlElement* ac = actual->FirstChildElement();
    for (; ec || ac; ec = ec ? ec->NextSiblingElement() : nullptr,
                     ac = ac ? ac->NextSiblingElement() : nullptr) {
        const std::string difference = FirstDifference(ec, ac, path);
        if (!difference.empty())
            return difference;
    }
    return "";
}

inline std::string FirstDifference(const std::string& expected, const std::string& actual) {
    Document e(expected);
    Document a(actual);
    return FirstDifference(e.Root(), a.Root());
}

// The attributes whose values differ between two documents of the same shape, as
// "element/path@attribute" -> the value in after. Elements are matched by name in order.
inline void CollectChanges(const TiXmlElement* before, const TiXmlElement* after,
                           const std::string& path, std::map<std::string, std::string>& out) {
    for (const TiXmlAttribute* a = after->FirstAttribute(); a; a = a->Next()) {
        const char* old = before->Attribute(a->Name());
        if (!old || a->ValueStr() != old)
            out[path + "@" + a->NameTStr()] = a->ValueStr();
    }
    const TiXmlElement* b = before->FirstChildElement();
    const TiXmlElement* c = after->FirstChildElement();
    for (; b && c; b = b->NextSiblingElement(), c = c->NextSiblingElement())
        CollectChanges(b, c, path.empty() ? c->ValueStr() : path + "/" + c->ValueStr(), out);
    if (b || c)
        out[path + "/(children)"] = "differ";
}

inline std::map<std::string, std::string> Changes(const std::string& before,
                                                  const std::string& after) {
    Document b(before);
    Document a(after);
    std::map<std::string, std::string> out;
    if (b.Root() && a.Root())
        CollectChanges(b.Root(), a.Root(), "", out);
    return out;
}

inline std::string Describe(const std::map<std::string, std::string>& changes) {
    std::ostringstream out;
    for (const auto& [key, value] : changes)
        out << key << "=\"" << value << "\" ";
    return out.str();
}

// The text with one attribute of one element set: path names the element by its child names
// below the root, separated by '/', or is empty for the root itself.
inline std::string WithAttribute(const std::string& text, const std::string& path,
                                 const std::string& attribute, const std::string& value) {
    Document document(text);
    TiXmlElement* element = document.Root();
    std::istringstream names(path);
    for (std::string name; element && std::getline(names, name, '/');)
        element = element->FirstChildElement(name);
    EXPECT_NE(element, nullptr) << "no element " << path;
    if (element)
        element->SetAttribute(attribute, value);
    return document.Print();
}

} // namespace settings_test
