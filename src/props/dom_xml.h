// Settings objects as XML text and back, over TinyXML.
//
// A document has one top-level element, the root, named by the saved object's type name. Each
// object is one element: scalar fields are attributes, nested objects are child elements named
// by their keys, both in key order; no text content, no declaration, no white space between
// nodes. Example: <PROP_BOOL defValue="true" dwDescrSID="0" ... value="false" />
#pragma once

#include <string>

#include <tinyxml.h>

#include "props/dom_walk.h"

class CPSDOM;

// Elements nest at most this deep in a document that is loaded; deeper texts are refused before
// they are parsed, as the parser, the document's destruction and the read walk all recurse.
constexpr int kPSMaxDocumentDepth = 256;

// The writer and reader over one TinyXML document. One object serves one save or load at a
// time; each SaveToString or LoadFromString starts from an empty document.
class CPSDOMXML2T : public CPSDOMWriter, public CPSDOMReader {
public:
    CPSDOMXML2T() = default;
    ~CPSDOMXML2T();
    CPSDOMXML2T(const CPSDOMXML2T&) = delete;
    CPSDOMXML2T& operator=(const CPSDOMXML2T&) = delete;

    // S_OK with the document text of object in out (one line), or E_FAIL (E_POINTER for a NULL
    // object) with out empty.
    HRESULT SaveToString(std::string& out, CPSDOM* object);

    // Creates the object that text names by its root element and reads it; on S_OK *out holds
    // it and the caller owns it, on failure *out is NULL and nothing survives. E_POINTER (out
    // NULL, or no element in the text), E_INVALIDARG (empty text), E_FAIL (shorter than 4
    // characters, not well-formed, nested too deep, root names no registered class, or the
    // object's type differs from expectedType when that is not NULL).
    HRESULT LoadFromString(CPSDOM** out, const std::string& text, const char* expectedType);

    // Writer: appends a child element to the current node (or, without one, makes the root
    // unless there is one already).
    HRESULT BeginElement(const std::string& name, CPSDOM* object) override;
    // E_FAIL when the current node is not an element.
    HRESULT SetAttribute(const std::string& key, const std::string& value) override;
    // S_FALSE without current node.
    HRESULT EndElement() override;

    // Reader: the first entry of a load may name the root itself, which then becomes the element
    // read; every later entry names a child of the current element (the first of that name).
    // S_FALSE also past the nesting limit.
    HRESULT EnterElement(const std::string& name, CPSDOM* object) override;
    // The empty text when the current node is not an element or has no such attribute.
    std::string GetAttribute(const std::string& key) override;
    // S_FALSE without current node or when it has no parent.
    HRESULT LeaveElement() override;

private:
    void Reset();

    TiXmlDocument m_document;
    TiXmlNode* m_pCurrent = nullptr;
    TiXmlElement* m_pRoot = nullptr;
    // Whether the load has not entered any element yet (the root may be entered as itself).
    bool m_bAtStart = false;
    int m_nDepth = 0;
};
