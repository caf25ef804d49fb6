// Factories of the rotozoomer, sprite, procedural and text commands, as the command
// registry names them.
#pragma once
#include <memory>

class cZELTcommand;
class cZELTdemo;

std::unique_ptr<cZELTcommand> NewZELTrotozoomer(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTwobble(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTsprite(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTbumpscroller(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTblob(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTmorph(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTlogo_rot3d(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTcolorball(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTscrolly(cZELTdemo* demo);
