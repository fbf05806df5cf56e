// The program's only loop: frame, dialog, echo, roots, and the one-key question.
#pragma once

void drawFrame();
bool askContinue();

// The whole run up to the end through Esc (raises on a failure).
void runProgram();
