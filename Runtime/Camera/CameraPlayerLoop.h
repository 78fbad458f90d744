#pragma once
// Installs the cameras' part of the player loop (scene services); the camera
// class does it when it is initialised.

void InstallCameraPlayerLoop();
void UninstallCameraPlayerLoop();
