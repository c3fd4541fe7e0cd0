-- Start-up script of the game logic: network game helpers.
vk2network = vk2network or {}
