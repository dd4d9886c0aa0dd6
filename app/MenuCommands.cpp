// The menu commands that change the settings held in the menu's check marks.
#include "app/MainForm.h"

#include <QAction>

void tMainForm::mSpeedXXClick(QAction*) {}
void tMainForm::mKeysClick() {}
void tMainForm::mSoundClick() {}
void tMainForm::mSoundDifClick() {}
