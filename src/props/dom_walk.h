// The abstract document writer and reader, and the two walks that drive them over an object's
// field table.
#pragma once

#include <string>

#include "platform/win32/windows.h"

class CPSDOM;

// Builds a document element by element.
class CPSDOMWriter {
public:
    // Opens an element of that name below the current one and makes it current. object is
    // passed for information only.
    virtual HRESULT BeginElement(const std::string& name, CPSDOM* object) = 0;
    // Sets an attribute of the current element (replacing one of the same name in place).
    virtual HRESULT SetAttribute(const std::string& key, const std::string& value) = 0;
    // Closes the current element; its parent becomes current.
    virtual HRESULT EndElement() = 0;

protected:
    ~CPSDOMWriter() = default;
};

// Walks a loaded document element by element.
class CPSDOMReader {
public:
    // S_OK when the element of that name has become current, S_FALSE when there is none (nothing
    // changes), E_FAIL when no document is loaded. object is passed for information only.
    virtual HRESULT EnterElement(const std::string& name, CPSDOM* object) = 0;
    // The value of that attribute of the current element, unescaped, or the empty text.
    virtual std::string GetAttribute(const std::string& key) = 0;
    // The parent of the current element becomes current.
    virtual HRESULT LeaveElement() = 0;

protected:
    ~CPSDOMReader() = default;
};

// Writes object as an element called name below the writer's current element: its scalar fields
// as attributes, its nested objects as child elements, all in key order. Always S_OK.
HRESULT PSWriteObject(CPSDOM* object, const std::string& name, CPSDOMWriter* writer);

// Reads the element called name below the reader's current element into object. Fields without
// attribute take the empty value of their type; without the element the object keeps every value.
// Entries that accessors insert into the table behind the current key are visited in the same
// walk (lists and containers rely on it). Always S_OK.
HRESULT PSReadObject(CPSDOM* object, const std::string& name, CPSDOMReader* reader);
