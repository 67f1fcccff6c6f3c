#pragma once
// The four element operations of a typed point or face list, written once: each list's
// ConstructElement, DestructElement, CopyElement and SerializeElement forward to these with
// its own element class. A null element is left alone, and so is a copy onto itself.
#include <new>

class CArchive;

template <typename ELEMENT>
void ConstructElementAs(void* element) {
    if (element) new (element) ELEMENT;
}

template <typename ELEMENT>
void DestructElementAs(void* element) {
    if (element) static_cast<ELEMENT*>(element)->~ELEMENT();
}

template <typename ELEMENT>
void CopyElementAs(void* destination, const void* source) {
    if (destination && source && destination != source)
        *static_cast<ELEMENT*>(destination) = *static_cast<const ELEMENT*>(source);
}

template <typename ELEMENT>
void SerializeElementAs(CArchive& ar, void* element) {
    if (element) static_cast<ELEMENT*>(element)->Serialize(ar);
}
