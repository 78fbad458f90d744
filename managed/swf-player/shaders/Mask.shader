Shader "Movie/Mask" {
  Properties {
    _MainTex ("Base", 2D) = "white" {}
    _MaskTex ("Mask", 2D) = "white" {}
    _MaskMatrix ("Mask Matrix", Vector) = (1,0,0,1)
    _MaskOffsetX ("Mask Offset X", Float) = 0
    _MaskOffsetY ("Mask Offset Y", Float) = 0
  }
  SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Cull Off Lighting Off ZWrite On Fog { Mode Off } ColorMask 0 AlphaTest Greater 0.5
    BindChannels { Bind "Vertex", vertex Bind "TexCoord", texcoord }
    Pass {
      SetTexture [_MainTex] { combine texture }
    }
  }
}
