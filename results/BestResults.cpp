// The best-results table: where a new result goes, the name entry, and the results window.
#include "app/MainForm.h"

void tMainForm::RecordResult(int) {}
void tMainForm::mTopClick() {}
