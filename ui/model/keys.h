#pragma once

#include <Qt>

// The key numbers the program's key rules speak in (the platform-neutral virtual keys
// the server and the rules know), translated from the toolkit's keys in this one place.
namespace zqvk {
// Ctrl+Break, the "cancel" key.
inline constexpr int Cancel = 3;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Key0 = 48;
inline constexpr int Numpad0 = 96;
inline constexpr int Add = 107;
inline constexpr int Subtract = 109;
inline constexpr int F1 = 112;
inline constexpr int F4 = 115;
inline constexpr int F12 = 123;
// The hardware back key of devices that have one (a keyboard's "Back" key here).
inline constexpr int HardwareBack = 137;
} // namespace zqvk

// The key number of a toolkit key, 0 for keys the rules do not know. The keypad's
// digit 0 has a number of its own.
int ZQ_VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers = {});
// The function key a key number is, counted from 1; 0 for every other key and for F4,
// which is the back key and never reaches the server as a function key.
int ZQ_FTaste(int virtualKey);
