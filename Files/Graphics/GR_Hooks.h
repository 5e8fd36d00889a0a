#pragma once
// Called before an error box or input dialog is shown; nothing to do here.
void GR_BeforeModalMessage();
