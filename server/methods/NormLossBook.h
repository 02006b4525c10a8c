#pragma once
// The reference book of normative heat-loss tables on the stand-in server (NormLossBookMethods.cpp).
class MethodRegistry;

// NormUchTeploPoteriList (tables) and NormUchTeploPoteri (their rows).
void RegisterNormLossBookMethods(MethodRegistry &r);
