#pragma once
// One event of the immediate-mode GUI. The managed event object holds a copy
// of this record right after its object header, field for field.

#include <cstdint>
#include <cstring>

#include "Runtime/Numerics/Vector2.h"

enum InputEventType
{
    kMouseDown = 0,
    kMouseUp = 1,
    kMouseMove = 2,
    kMouseDrag = 3,
    kKeyDown = 4,
    kKeyUp = 5,
    kScrollWheel = 6,
    kRepaint = 7,
    kLayout = 8,
    kIgnore = 11,
    kUsed = 12,
};

struct InputEvent
{
    int32_t type = kIgnore;
    Vector2f mousePosition = Vector2f(0, 0);
    Vector2f delta = Vector2f(0, 0);
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    char* commandName = nullptr;

    InputEvent() {}
    InputEvent(const InputEvent& other) { CopyFrom(other); }
    InputEvent& operator=(const InputEvent& other)
    {
        if (this != &other)
        {
            delete[] commandName;
            CopyFrom(other);
        }
        return *this;
    }
    ~InputEvent() { delete[] commandName; }

private:
    // Every field; the command name into a buffer of its own.
    void CopyFrom(const InputEvent& other)
    {
        type = other.type;
        mousePosition = other.mousePosition;
        delta = other.delta;
        button = other.button;
        modifiers = other.modifiers;
        pressure = other.pressure;
        clickCount = other.clickCount;
        character = other.character;
        keyCode = other.keyCode;
        commandName = nullptr;
        if (other.commandName)
        {
            const size_t length = std::strlen(other.commandName);
            commandName = new char[length + 1];
            std::memcpy(commandName, other.commandName, length + 1);
        }
    }
};
