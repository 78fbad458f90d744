#pragma once
// The notice suite's host: the room suite's host plus particle systems, the notice movie
// and resources that the cases make.

void RegisterNoticeSuiteClasses();

// Once per process, after the runtime started.
void EnsureNoticeScene();
