#pragma once

// Corvane.ini: the terrain texture chosen in the settings dialog. Every view
// reads it when it is made; only the dialog's view writes it, when it closes.
namespace SettingsFile {

// The saved texture index; 0 when there is no file or no valid entry.
int readTexture();

// Writes beside the executable while no per-user file exists and that place
// is writable; otherwise to the per-user file.
void saveTexture(int index);

}
