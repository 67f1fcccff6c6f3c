#pragma once
// CText scrambles a text so that it does not read plainly where it is stored; DText undoes
// it: DText(CText(t)) == t for every text. Not encryption.
#include "platform/core/String.h"

CString CText(const CString& text);
CString DText(const CString& text);
