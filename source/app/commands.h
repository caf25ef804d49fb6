// The player's command table: every command beyond `nop`, registered in its fixed order.
#pragma once

// Registers the other commands of the player in their fixed order; 0 at the first refusal.
int ZELT2extendedInit();

// Registers `nop` and the built-in view3D subcommands; 0 (both registries freed) on failure.
int InitCommandRegistries();
// Frees the command registry and the view3D subcommand registry.
void FreeCommandRegistries();
