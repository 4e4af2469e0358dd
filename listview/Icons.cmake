# listview_icon_resources(OUT): sarnet_embed_resources arguments for the list view's status
# icons, each group icon under its resource identifier.
function(listview_icon_resources out)
    set(ids 201 202 209 211 212 213 214 215 216 217 218 219 220 221 222 223 224 225 240 241 242
        243 244 245 246 249 250 253 254 255 256)
    set(resources "")
    foreach(id ${ids})
        list(APPEND resources RESOURCE RT_GROUP_ICON ${id} ${PROJECT_SOURCE_DIR}/listview/icons/${id}.ico)
    endforeach()
    set(${out} ${resources} PARENT_SCOPE)
endfunction()
