/*
 * Defines the one shared scene record, constant-initialised before dynamic initialisers run.
 */
#include "scene/demo_scene.h"

constinit DemoScene demoScene;
