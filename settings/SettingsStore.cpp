// Loading and saving the settings and the best results.
#include "app/MainForm.h"
#include "settings/RegistryKey.h"

#include <QAction>

// Until the settings are stored, loading finds nothing and runs only its closing steps.
void tMainForm::LoadSettings() {
    for (int row = 1; row <= 10; ++row) {
        TopNames[static_cast<std::size_t>(row)].clear();
        TopScores[static_cast<std::size_t>(row)] = 0;
    }
    if (mSound->isChecked())
        OpenTone();
    mSoundDif->setEnabled(mSound->isChecked());
    mSpeedLow->setChecked(false);
    mSpeedMid->setChecked(true);
    mSpeedHigh->setChecked(false);
}

void tMainForm::SaveSettings() {}
