/*
 * Turns settings objects into XML text and back by acting as writer and reader for the field table
 * walks. Saving lets PSWriteObject build the TinyXML document through BeginElement, SetAttribute
 * and EndElement, then prints it. Loading parses the text, creates the object its root names and
 * lets PSReadObject pull the values through EnterElement, GetAttribute and LeaveElement. Both
 * directions share m_pCurrent as their cursor, so an element that was entered has to be left
 * again, and Reset clears the cursor before either direction begins.
 */
#include "props/dom_xml.h"

#include <memory>

#include "props/class_registry.h"
#include "props/dom.h"
#include "props/xml_nesting.h"

namespace {

// A document text of 4 characters or fewer cannot hold an element worth saving or loading.
constexpr size_t kShortestDocument = 4;

} // namespace

CPSDOMXML2T::~CPSDOMXML2T() {
    m_pCurrent = nullptr;
    m_pRoot = nullptr;
}

void CPSDOMXML2T::Reset() {
    m_document.Clear();
    m_document.ClearError();
    m_pCurrent = nullptr;
    m_pRoot = nullptr;
    m_bAtStart = false;
    m_nDepth = 0;
}

HRESULT CPSDOMXML2T::SaveToString(std::string& out, CPSDOM* object) {
    out.clear();
    Reset();
    if (!object)
        return E_POINTER;
    PSWriteObject(object, object->GetTypeName(), this);

    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    if (!m_document.Accept(&printer))
        return E_FAIL;
    if (printer.Str().size() <= kShortestDocument)
        return E_FAIL;
    out = printer.Str();
    return S_OK;
}

HRESULT CPSDOMXML2T::LoadFromString(CPSDOM** out, const std::string& text,
                                    const char* expectedType) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    Reset();
    if (text.empty())
        return E_INVALIDARG;
    if (text.size() < kShortestDocument)
        return E_FAIL;
    if (!PSXmlNestingWithin(text, kPSMaxDocumentDepth))
        return E_FAIL;
    m_document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (m_document.Error())
        return E_FAIL;
    TiXmlElement* root = m_document.RootElement();
    if (!root)
        return E_POINTER;
    // Owned here until release, so a type mismatch found after reading still deletes the object.
    std::unique_ptr<CPSDOM> object(PSCreateObject(root->ValueStr()));
    if (!object)
        return E_FAIL;

    m_pCurrent = root;
    m_pRoot = root;
    // With the root already current, this lets the walk's first EnterElement accept the root
    // itself instead of searching its children for that name.
    m_bAtStart = true;
    PSReadObject(object.get(), object->GetTypeName(), this);
    m_bAtStart = false;

    if (expectedType && object->GetTypeName() != expectedType)
        return E_FAIL;
    *out = object.release();
    return S_OK;
}

HRESULT CPSDOMXML2T::BeginElement(const std::string& name, CPSDOM*) {
    if (!m_pCurrent) {
        // A root exists but the cursor has moved above the document node. Another top-level
        // element would break the one-root rule, so nothing is added.
        if (m_pRoot)
            return S_OK;
        auto* element = new TiXmlElement(name);
        if (!m_document.LinkEndChild(element))
            return E_FAIL;
        m_pCurrent = m_pRoot = element;
        return S_OK;
    }
    auto* element = new TiXmlElement(name);
    if (!m_pCurrent->LinkEndChild(element))
        return E_FAIL;
    m_pCurrent = element;
    return S_OK;
}

HRESULT CPSDOMXML2T::SetAttribute(const std::string& key, const std::string& value) {
    TiXmlElement* element = m_pCurrent ? m_pCurrent->ToElement() : nullptr;
    if (!element)
        return E_FAIL;
    element->SetAttribute(key, value);
    return S_OK;
}

HRESULT CPSDOMXML2T::EndElement() {
    if (!m_pCurrent)
        return S_FALSE;
    // The root's parent is the document node, so the cursor is not NULL once the root closes;
    // ToElement then yields NULL and SetAttribute fails.
    m_pCurrent = m_pCurrent->Parent();
    return S_OK;
}

HRESULT CPSDOMXML2T::EnterElement(const std::string& name, CPSDOM*) {
    if (!m_pRoot)
        return E_FAIL;
    if (!m_pCurrent)
        return S_FALSE;
    const bool atStart = m_bAtStart;
    m_bAtStart = false;
    // The root counts as level 1, so elements down to level 256 can be entered. On S_FALSE
    // PSReadObject does not call LeaveElement, which keeps the count balanced.
    if (m_nDepth >= kPSMaxDocumentDepth)
        return S_FALSE;
    // Only the load's first entry may stay on the root; afterwards a name equal to the root's
    // (a container holding a container) is looked for among the children, or the walk would
    // read the root again and again.
    if (atStart && m_pCurrent == m_pRoot && m_pRoot->ValueStr() == name) {
        // The cursor stays where it is, yet the level is counted, because the walk leaves the root
        // like other elements.
        ++m_nDepth;
        return S_OK;
    }
    for (TiXmlElement* child = m_pCurrent->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        // Compared as bytes: a name with an embedded NUL matches nothing.
        if (child->ValueStr() == name) {
            m_pCurrent = child;
            ++m_nDepth;
            return S_OK;
        }
    }
    return S_FALSE;
}

std::string CPSDOMXML2T::GetAttribute(const std::string& key) {
    const TiXmlElement* element = m_pCurrent ? m_pCurrent->ToElement() : nullptr;
    if (!element)
        return std::string();
    const std::string* value = element->Attribute(key);
    return value ? *value : std::string();
}

HRESULT CPSDOMXML2T::LeaveElement() {
    if (!m_pCurrent)
        return S_FALSE;
    if (m_nDepth > 0)
        --m_nDepth;
    m_pCurrent = m_pCurrent->Parent();
    return m_pCurrent ? S_OK : S_FALSE;
}
