// Factories of the 2D effect commands, as the command registry names them.
#pragma once
#include <memory>

// The forward declarations are enough because each factory only names the types in its signature.
// Each factory returns a new command, bound to the given demo, that the caller then owns.
class cZELTcommand;
class cZELTdemo;

std::unique_ptr<cZELTcommand> NewZELTclear(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTcopy(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTpicture(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTgrab_texture(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTfade_to_color(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTpixel_crossfade(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTmotion_blur(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTslideshow(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTrotozoomer(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTwobble(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTsprite(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTbumpscroller(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTblob(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTmorph(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTlogo_rot3d(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTcolorball(cZELTdemo* demo);
std::unique_ptr<cZELTcommand> NewZELTscrolly(cZELTdemo* demo);
