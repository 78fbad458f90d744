#pragma once
// The hub suite's host: the room suite's, plus the hub's lock movie, the placeholder tag
// the start-up object looks for, and the last URL the application opened.

void RegisterHubSuiteClasses();

// Once per process, after the runtime started.
void EnsureHubScene();
