/*
 * Copies and frees input events so that each owns its command name: assignment frees the old
 * buffer before copying, and destruction frees the last one.
 */
#include "Runtime/Misc/InputEvent.h"

#include <cstring>

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this != &other)
    {
        delete[] commandName;
        CopyFrom(other);
    }
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::CopyFrom(const InputEvent& other)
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
    // Drops the pointer operator= has just freed, in case the source has no name.
    commandName = nullptr;
    if (other.commandName)
    {
        // The terminator is copied too: "Copy" has length 4 and takes 5 bytes.
        const size_t length = std::strlen(other.commandName);
        commandName = new char[length + 1];
        std::memcpy(commandName, other.commandName, length + 1);
    }
}
