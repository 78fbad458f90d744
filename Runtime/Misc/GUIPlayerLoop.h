#pragma once
// The player loop's GUI part: the GUI manager and clip state, the queued
// events and the repaint, the text-mesh cache's collection and flush.

void InstallGUIPlayerLoopServices();
