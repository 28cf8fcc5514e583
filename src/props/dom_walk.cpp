#include "props/dom_walk.h"

#include "props/dom.h"

HRESULT PSWriteObject(CPSDOM* object, const std::string& name, CPSDOMWriter* writer) {
    if (!object || !writer)
        return S_OK;
    writer->BeginElement(name, object);
    if (PSPropertyMap* table = object->GetWriteProperties()) {
        for (auto& [key, accessor] : *table)
            accessor->Write(object, key, writer);
    }
    writer->EndElement();
    return S_OK;
}

HRESULT PSReadObject(CPSDOM* object, const std::string& name, CPSDOMReader* reader) {
    if (!object || !reader)
        return S_OK;
    if (reader->EnterElement(name, object) != S_OK)
        return S_OK;
    if (PSPropertyMap* table = object->GetReadProperties()) {
        // std::map iterators survive insertions, and incrementing after one steps to whatever
        // now follows the current key, so entries inserted behind it are visited too. No
        // accessor removes an entry while the walk runs.
        for (auto entry = table->begin(); entry != table->end(); ++entry)
            entry->second->Read(object, entry->first, reader);
    }
    reader->LeaveElement();
    return S_OK;
}
