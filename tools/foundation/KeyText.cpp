// Key names. The table holds the names the system gives to the keys of the usual keyboard
// ("PAGE UP"), which Key2String turns into "Page up".
#include "tools/foundation/KeyText.h"

#include "tools/foundation/ScreenHelpers.h"
#include "tools/foundation/Strings.h"

namespace {

// Builds the text of a key in three stages: CharToVKey turns the given key into a virtual key, the
// modifier bits add their prefixes in a fixed order, and a table lookup supplies the name. The
// table is constant and shared, so the change from upper case to readable case is made on a copy
// for each call. A key that the table lacks is written as a character instead, so a non-zero key
// does not need an entry to get a text.
struct KeyName {
    UINT virtualKey;
    const char16_t* name;
};

// Each virtual key stands here once, but names may repeat: 0x0C and 0x65 are both "NUM 5", and
// 0x10 and 0xA0 are both "SHIFT". A name therefore cannot be turned back into one key.
const KeyName kKeyNames[] = {
    {0x03, u"BREAK"},        {0x08, u"BACKSPACE"},    {0x09, u"TAB"},          {0x0C, u"NUM 5"},
    {0x0D, u"ENTER"},        {0x10, u"SHIFT"},        {0x11, u"CTRL"},         {0x12, u"ALT"},
    {0x13, u"PAUSE"},        {0x14, u"CAPS LOCK"},    {0x1B, u"ESC"},          {0x20, u"SPACE"},
    {0x21, u"PAGE UP"},      {0x22, u"PAGE DOWN"},    {0x23, u"END"},          {0x24, u"HOME"},
    {0x25, u"LEFT"},         {0x26, u"UP"},           {0x27, u"RIGHT"},        {0x28, u"DOWN"},
    {0x2C, u"PRNT SCRN"},    {0x2D, u"INSERT"},       {0x2E, u"DELETE"},       {0x30, u"0"},
    {0x31, u"1"},            {0x32, u"2"},            {0x33, u"3"},            {0x34, u"4"},
    {0x35, u"5"},            {0x36, u"6"},            {0x37, u"7"},            {0x38, u"8"},
    {0x39, u"9"},            {0x41, u"A"},            {0x42, u"B"},            {0x43, u"C"},
    {0x44, u"D"},            {0x45, u"E"},            {0x46, u"F"},            {0x47, u"G"},
    {0x48, u"H"},            {0x49, u"I"},            {0x4A, u"J"},            {0x4B, u"K"},
    {0x4C, u"L"},            {0x4D, u"M"},            {0x4E, u"N"},            {0x4F, u"O"},
    {0x50, u"P"},            {0x51, u"Q"},            {0x52, u"R"},            {0x53, u"S"},
    {0x54, u"T"},            {0x55, u"U"},            {0x56, u"V"},            {0x57, u"W"},
    {0x58, u"X"},            {0x59, u"Y"},            {0x5A, u"Z"},            {0x5B, u"LEFT WINDOWS"},
    {0x5C, u"RIGHT WINDOWS"}, {0x5D, u"APPLICATION"}, {0x60, u"NUM 0"},        {0x61, u"NUM 1"},
    {0x62, u"NUM 2"},        {0x63, u"NUM 3"},        {0x64, u"NUM 4"},        {0x65, u"NUM 5"},
    {0x66, u"NUM 6"},        {0x67, u"NUM 7"},        {0x68, u"NUM 8"},        {0x69, u"NUM 9"},
    {0x6A, u"NUM *"},        {0x6B, u"NUM +"},        {0x6D, u"NUM -"},        {0x6E, u"NUM DEL"},
    {0x6F, u"NUM /"},        {0x70, u"F1"},           {0x71, u"F2"},           {0x72, u"F3"},
    {0x73, u"F4"},           {0x74, u"F5"},           {0x75, u"F6"},           {0x76, u"F7"},
    {0x77, u"F8"},           {0x78, u"F9"},           {0x79, u"F10"},          {0x7A, u"F11"},
    {0x7B, u"F12"},          {0x7C, u"F13"},          {0x7D, u"F14"},          {0x7E, u"F15"},
    {0x7F, u"F16"},          {0x80, u"F17"},          {0x81, u"F18"},          {0x82, u"F19"},
    {0x83, u"F20"},          {0x84, u"F21"},          {0x85, u"F22"},          {0x86, u"F23"},
    {0x87, u"F24"},          {0x90, u"NUM LOCK"},     {0x91, u"SCROLL LOCK"},  {0xA0, u"SHIFT"},
    {0xA1, u"RIGHT SHIFT"},  {0xA2, u"CTRL"},         {0xA3, u"RIGHT CTRL"},   {0xA4, u"ALT"},
    {0xA5, u"RIGHT ALT"},    {0xBA, u";"},            {0xBB, u"="},            {0xBC, u","},
    {0xBD, u"-"},            {0xBE, u"."},            {0xBF, u"/"},            {0xC0, u"`"},
    {0xDB, u"["},            {0xDC, u"\\"},           {0xDD, u"]"},            {0xDE, u"'"},
    {0xE2, u"\\"},
};

// Scans the table from the front, so its order carries no meaning for the result. Null tells
// Key2String to fall back to the character.
const char16_t* systemKeyName(UINT virtualKey) {
    for (const KeyName& entry : kKeyNames) {
        if (entry.virtualKey == virtualKey)
            return entry.name;
    }
    return nullptr;
}

}  // namespace

CString Key2String(UINT key, UINT modifiers) {
    CString text;
    // Tested before the prefixes are added, so modifiers without a key give an empty text and not
    // a dangling "Ctrl+".
    if (key == 0)
        return text;
    // The modifiers go in whole because CharToVKey reads flags beyond the three tested below. With
    // key 0x21 and modifiers 0x203, flag 0x200 marks the key as virtual already, bits 0x2 and 0x1
    // add "Ctrl+" and "Shift+", and the result is "Ctrl+Shift+Page up".
    const UINT virtualKey = CharToVKey(key, modifiers);
    if (modifiers & KEY_MODIFIER_CTRL)
        text += u"Ctrl+";
    if (modifiers & KEY_MODIFIER_ALT)
        text += u"Alt+";
    if (modifiers & KEY_MODIFIER_SHIFT)
        text += u"Shift+";
    if (const char16_t* name = systemKeyName(virtualKey)) {
        CString readable(name);
        CapitalizeText(readable);
        text += readable;
    } else {
        // The cast keeps the low 16 bits of the code as one UTF-16 unit.
        text += static_cast<char16_t>(virtualKey);
    }
    return text;
}
