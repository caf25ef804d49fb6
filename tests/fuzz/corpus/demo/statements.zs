buffer work;
texture "sky";
texture "big", 640, 480;
texture "x";
pipeline p { entry 0 : 1 : clear { } }
